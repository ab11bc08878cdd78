// The mean-shift filter of both backends: the operation ql_mean_shift calls
// (entries/image/meanshift.cpp) and the launcher each backend defines
// (cuda/kernel/image/meanshift.cu, opencl/kernel/image/meanshift.cpp with
// meanshift.cl), for the types of image/smoothing_types.hpp.
#pragma once

#include <contract.hpp>

// The instances of the operation and of both backends' launchers: grey and
// colour for every code of QL_MEANSHIFT_TYPES.
#define QL_MEANSHIFT_INSTANCES(F) \
    QL_INSTANCES_THEN(F, QL_MEANSHIFT_TYPES, true) QL_INSTANCES_THEN(F, QL_MEANSHIFT_TYPES, false)

namespace QL_BACKEND {

namespace kernel {

// Every pixel's colour (its channels planes of dim 2 together when
// isColor, dim 3 the batch; else every plane of dims 2 and 3 alone) moved
// at most iter times to the mean of the colours within squared distance
// c_sigma^2 of it in its (2r + 1)^2 window (r from
// smoothing::meanShiftRadius, positions outside reading the nearest edge
// pixel), in single precision; the mean is the sum divided by the count,
// so that a window of one value keeps it. It stops when no pixel is within
// the distance or the change is at most 1. Integers are written truncated
// toward zero, saturating.
template <typename T, bool isColor>
void meanshift(OutParam<T> out, InParam<T> in, float s_sigma, float c_sigma, unsigned iter);

}  // namespace kernel

// The mean-shift filter of in: a new array of in's dims and type, iter
// capped at smoothing::kMeanShiftMaxIterations. The caller checks the
// sigmas (not negative), iter (above 0) and, for colour, that dim 2 is 3.
template <typename T, bool isColor>
Array<T> meanshift(const Array<T> &in, const float &s_sigma, const float &c_sigma,
                   const unsigned iter);

}  // namespace QL_BACKEND
