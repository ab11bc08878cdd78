// The iota generator of both backends.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new array of dims x tile_dims (extent by extent) whose element
// (x, y, z, w) is the column-major index of (x mod s0, y mod s1, z mod s2,
// w mod s3) within dims = (s0, s1, s2, s3). Not for b8 and complex types.
template <typename T>
Array<T> iota(const ql::dim4 &dims, const ql::dim4 &tile_dims);

namespace kernel {

// The column-major index within sdims, repeated over out (tdims tiles).
template <typename T>
void iota(OutParam<T> out, const ql::dim4 &sdims, const ql::dim4 &tdims);

}  // namespace kernel

}  // namespace QL_BACKEND
