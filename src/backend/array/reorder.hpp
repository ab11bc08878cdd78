// Reorder: the four dimensions of an array permuted into a new dense array.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// Output dimension k is input dimension rdims[k]; rdims is a permutation of
// 0 to 3.
template <typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims);

namespace kernel {

// out(o0, o1, o2, o3) = in at index ok along input dimension rdims[k].
template <typename T>
void reorder(OutParam<T> out, InParam<T> in, const dim_t *rdims);

}  // namespace kernel

}  // namespace QL_BACKEND
