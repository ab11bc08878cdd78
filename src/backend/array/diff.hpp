// First and second differences along one dimension, both backends: the
// operation (entries/array/diff.cpp) and the launcher each backend defines
// (cuda/kernel/array/diff.cu, opencl/kernel/array/diff.cpp), for all twelve element
// types.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// out[i] = in[i + 1] - in[i] along dim (0 to 3; the input at least 2 long
// there), in the element type's arithmetic (integers wrap).
template <typename T>
Array<T> diff1(const Array<T> &in, const int dim);

// out[i] = ((in[i + 2] - in[i + 1]) - in[i + 1]) + in[i] along dim (at least
// 3 long there).
template <typename T>
Array<T> diff2(const Array<T> &in, const int dim);

namespace kernel {

// Writes the first (isDiff2 false) or second difference of in along dim (0
// to 3) into out; indims is the input's number of dimensions (a
// one-dimensional input along dimension 0 runs in blocks of 256 x 1, every
// other in 16 x 16). An output without elements launches nothing.
template <typename T>
void diff(OutParam<T> out, InParam<T> in, const int dim, const bool isDiff2, const int indims);

}  // namespace kernel

}  // namespace QL_BACKEND
