// First and second differences along one dimension, both backends.
#pragma once

#include <Array.hpp>

namespace QL_BACKEND {

// out[i] = in[i + 1] - in[i] along dim (0 to 3; the input at least 2 long
// there), in the element type's arithmetic (integers wrap).
template <typename T>
Array<T> diff1(const Array<T> &in, const int dim);

// out[i] = ((in[i + 2] - in[i + 1]) - in[i + 1]) + in[i] along dim (at least
// 3 long there).
template <typename T>
Array<T> diff2(const Array<T> &in, const int dim);

}  // namespace QL_BACKEND
