// The first derivatives of every two-dimensional slice of an array: the
// operation ql_gradient calls (entries/image/gradient.cpp) and the launcher
// each backend defines (cuda/kernel/image/gradient.cu,
// opencl/kernel/image/gradient.cpp with gradient.cl), for the types of
// QL_GRADIENT_TYPES. Other detectors call the launcher directly on arrays of
// their own.
#pragma once

#include <contract.hpp>

// clang-format off
#define QL_GRADIENT_TYPES(X) X(f32) X(c32) X(f64) X(c64)
// clang-format on

namespace QL_BACKEND {

namespace kernel {

// grad0 receives the differences along dim 0 of every slice of in (dims 2
// and 3 a batch), grad1 those along dim 1: half the difference of the two
// neighbours inside, the one-sided difference on the first and last index,
// 0 along an extent of 1. Complex values part by part. The outputs cover
// in's extents through their own strides.
template <typename T>
void gradient(OutParam<T> grad0, OutParam<T> grad1, InParam<T> in);

}  // namespace kernel

// Fills grad0 and grad1, two arrays of in's dims (the caller makes them),
// with the derivatives of in along dims 0 and 1.
template <typename T>
void gradient(Array<T> &grad0, Array<T> &grad1, const Array<T> &in);

}  // namespace QL_BACKEND
