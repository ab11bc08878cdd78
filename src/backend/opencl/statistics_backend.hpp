// How the OpenCL statistics are composed: the variances along a dimension
// from a mean, a pending deviation and a sum reduction.
#pragma once

namespace opencl {
namespace kernel {

constexpr bool kOnePassVariance = false;

}  // namespace kernel
}  // namespace opencl
