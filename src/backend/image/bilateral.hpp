// The bilateral filter of both backends: the operation ql_bilateral calls
// (entries/image/bilateral.cpp) and the launcher each backend defines
// (cuda/kernel/image/bilateral.cu, opencl/kernel/image/bilateral.cpp with
// bilateral.cl), for the types of image/smoothing_types.hpp.
#pragma once

#include <contract.hpp>

#include <type_traits>

// The instances: each code of QL_BILATERAL_TYPES with its output type, for
// both backends' launchers, and grey and colour for the operation.
#define QL_BILATERAL_ARGS(D) TypeOf<D>, BilateralOut<TypeOf<D>>
#define QL_BILATERAL_INSTANCES(F) QL_INSTANCES_ARGS(F, QL_BILATERAL_ARGS, QL_BILATERAL_TYPES)
#define QL_BILATERAL_GREY_ARGS_(D) QL_BILATERAL_ARGS(D), false
#define QL_BILATERAL_COLOUR_ARGS_(D) QL_BILATERAL_ARGS(D), true
#define QL_BILATERAL_OPERATION_INSTANCES(F)                           \
    QL_INSTANCES_ARGS(F, QL_BILATERAL_GREY_ARGS_, QL_BILATERAL_TYPES) \
    QL_INSTANCES_ARGS(F, QL_BILATERAL_COLOUR_ARGS_, QL_BILATERAL_TYPES)

namespace QL_BACKEND {

// The type a bilateral filter of inType gives: double for double, float for
// every other type.
template <typename inType>
using BilateralOut =
    typename std::conditional<std::is_same<inType, double>::value, double, float>::type;

namespace kernel {

// Every plane of in (each index of dims 2 and 3) filtered on its own: each
// pixel becomes sum(w v) / sum(w) over its (2r + 1)^2 window (r from
// smoothing::bilateralRadius), positions outside the plane reading the
// nearest edge pixel, with w = exp(-(dx^2 + dy^2) / (2 sigma_space^2))
// exp(-(v - centre)^2 / (2 sigma_color^2)), the weights in single precision.
// The caller makes sure the window fits (smoothing::bilateralFits).
template <typename inType, typename outType>
void bilateral(OutParam<outType> out, InParam<inType> in, float sigma_space, float sigma_color);

}  // namespace kernel

// The bilateral filter of in: a new array of in's dims. isColor names the
// instance only (a colour image is filtered plane by plane either way).
// ArgumentError for argument 2 (of ql_bilateral) when the spatial sigma's window does not fit
// a block.
template <typename inType, typename outType, bool isColor>
Array<outType> bilateral(const Array<inType> &in, const float &sigma_space,
                         const float &sigma_color);

}  // namespace QL_BACKEND
