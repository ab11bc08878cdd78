// The positions of the non-zero elements of an array, both backends.
#pragma once

#include <Array.hpp>
#include <types.hpp>

namespace QL_BACKEND {

// A new u32 column of the linear indices (column-major over in's own
// extents, whatever its strides or offset) of in's non-zero elements, in
// ascending order: NaN counts, -0.0 does not, a complex element when either
// part does. An input without elements gives an empty column at once.
template <typename T>
Array<uint> where(const Array<T> &in);

}  // namespace QL_BACKEND
