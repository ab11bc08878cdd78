// The identity generator of both backends.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new array of dims whose every matrix (dimensions 2 and 3 form the batch)
// holds 1 where the row index equals the column index and 0 elsewhere.
template <typename T>
Array<T> identity(const ql::dim4 &dims);

namespace kernel {

// 1 where the row index equals the column index, else 0, in every matrix.
template <typename T>
void identity(OutParam<T> out);

}  // namespace kernel

}  // namespace QL_BACKEND
