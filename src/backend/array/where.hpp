// The positions of the non-zero elements of an array, both backends: the
// operation (entries/array/where.cpp) and the launcher each backend defines
// (cuda/kernel/array/where_*.cu, opencl/kernel/array/where.cpp), for all twelve types.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new u32 column of the linear indices (column-major over in's own
// extents, whatever its strides or offset) of in's non-zero elements, in
// ascending order: NaN counts, -0.0 does not, a complex element when either
// part does. An input without elements gives an empty column at once.
template <typename T>
Array<uint> where(const Array<T> &in);

namespace kernel {

// The same for an input with elements: a first-dimension scan pass of the
// not-zero flags (per-element counts within each block's segment of a row,
// one total per block and row), an in-place scan of all block totals as one
// flat sequence, a read of the grand total to size the output (the one wait
// for the device), and the index kernel, which places each non-zero
// element's linear index at its rank. On a CPU device the OpenCL backend
// reads the input once instead: bands of rows collect their indices on a
// scratch column, and once their counts are read back (or scanned, when
// they are many) each band's indices are moved to their place.
template <typename T>
Array<uint> where(InParam<T> in);

}  // namespace kernel

}  // namespace QL_BACKEND
