// Reorder: the four dimensions of an array permuted into a new dense array.
#pragma once

#include <Array.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// Output dimension k is input dimension rdims[k]; rdims is a permutation of
// 0 to 3.
template <typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims);

}  // namespace QL_BACKEND
