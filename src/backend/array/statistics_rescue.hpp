// The variances along a dimension of the floating and complex types with the
// lines that overflow taken again on the device: the launcher each backend
// defines (cuda/kernel/array/statistics_rescue.cu,
// opencl/kernel/array/statistics_rescue.cpp), which the statistics entries
// call (entries/array/statistics.cpp), so that a variance needs no look at
// its values on the host.
#pragma once

#include <array/statistics_means.hpp>

#include <type_traits>

namespace QL_BACKEND {
namespace kernel {

// The real type of the parts of T, one of QL_MEAN_RESCUE_TYPES.
template <typename T>
using RescuePart =
    std::conditional_t<sizeof(T) == 4 || (sizeof(T) == 8 && !std::is_same<T, double>::value), float,
                       double>;

// v holds, dense, the variances (over count) along dim of in, one per line,
// as the direct computation gives them. Each finite one is left, or with
// root replaced by its square root (real T only); each infinite or NaN one
// is taken again in double (array/statistics_rescue_rules.h), each real part
// of the line at a scale of its own, and replaced by the variance (the sum
// of the parts' variances), or with root its square root, rounded to P: NaN
// where the line holds an infinite or NaN part. Only a line taken again
// reads in.
template <typename T>
void rescuedVariances(OutParam<RescuePart<T>> v, InParam<T> in, int dim, double count, bool root);

}  // namespace kernel
}  // namespace QL_BACKEND
