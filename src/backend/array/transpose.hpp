// Transpose: every matrix of a batch (dimensions 2 and 3) with its first two
// dimensions exchanged, into a new array or in the array's own storage. The
// operations are written once (entries/array/transpose.cpp); each backend defines
// the two launchers (cuda/kernel/array/transpose*.cu, opencl/kernel/array/transpose.cpp),
// for the types of QL_SHAPE_TYPES.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// A new array of dims (d1, d0, d2, d3); with conjugate, the imaginary parts of
// complex elements change sign.
template <typename T>
Array<T> transpose(const Array<T> &in, const bool conjugate);

// The same in place, for d0 == d1: the array's own buffer is written through
// its offset and strides.
template <typename T>
void transpose_inplace(Array<T> &in, const bool conjugate);

namespace kernel {

// out (d1, d0, d2, d3) = the transpose of every matrix of in (which has
// elements), in tiles of 32 x 32; with conjugate, complex elements are
// conjugated.
template <typename T>
void transpose(OutParam<T> out, InParam<T> in, const bool conjugate);

// Every square matrix of in (which has elements) transposed in its own
// storage.
template <typename T>
void transpose_inplace(OutParam<T> in, const bool conjugate);

}  // namespace kernel

}  // namespace QL_BACKEND
