// The range generator of both backends.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new array of dims whose every element is its own index along seq_dim
// (a negative seq_dim counts as 0; one above 3 throws QlError 202 "Invalid
// rep selection"). Not for b8 and complex types.
template <typename T>
Array<T> range(const ql::dim4 &dims, int seq_dim);

namespace kernel {

// Every element its index along dim (0 to 3).
template <typename T>
void range(OutParam<T> out, int dim);

}  // namespace kernel

}  // namespace QL_BACKEND
