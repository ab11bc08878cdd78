// How the CUDA statistics are composed: the variances along a dimension from
// one pass of kernel::squaredDeviationSums (kernel/variance_*.cu).
#pragma once

namespace cuda {
namespace kernel {

constexpr bool kOnePassVariance = true;

}  // namespace kernel
}  // namespace cuda
