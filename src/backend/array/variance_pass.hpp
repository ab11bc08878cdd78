// The one-pass sums of squared deviations behind the variances and standard
// deviations along a dimension: the launcher each backend defines
// (cuda/kernel/array/variance_*.cu; opencl/kernel/array/deviations.hpp, for CPU devices),
// which the statistics reach through stats::squaredDeviationsInOnePass
// (statistics_parts.hpp) where each backend's stats_deviations.hpp takes the
// one pass. The OpenCL CPU pass also divides the sums for a variance
// (kernel::dividedDeviationSums), through stats::alongInOnePass.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {
namespace kernel {

// Writes into out (in's extents with 1 along dim, 0 to 3) the sum over each
// line of in along dim of |x - m|^2, x each element converted to the working
// type W and m the line's mean in W; in has unit stride along dimension 0,
// at least one element in every line and, on CUDA, fewer than 2^31
// elements. P is W's real type. A NaN or infinite element makes its line
// NaN.
template <typename Ti, typename W, typename P>
void squaredDeviationSums(OutParam<P> out, InParam<Ti> in, int dim);

}  // namespace kernel
}  // namespace QL_BACKEND
