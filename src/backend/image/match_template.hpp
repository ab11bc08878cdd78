// Template matching, both backends: the operation (entries/image/
// match_template.cpp) and the launcher each backend defines (cuda/kernel/
// image/match_template.cu, opencl/kernel/image/match_template.cpp). The term
// of each measure is the rule of image/image_rules.h.
#pragma once

#include <contract.hpp>

#include <ql/image.h>

#include <type_traits>

// clang-format off
#define QL_MATCH_TEMPLATE_TYPES(X) X(b8) X(u8) X(s16) X(u16) X(s32) X(u32) X(f32) X(f64)
// clang-format on

// The instances of the operation and of both backends' launchers: each code
// of QL_MATCH_TEMPLATE_TYPES with its output type.
#define QL_MATCH_TEMPLATE_ARGS(D) TypeOf<D>, MatchTemplateOut<TypeOf<D>>
#define QL_MATCH_TEMPLATE_INSTANCES(F) \
    QL_INSTANCES_ARGS(F, QL_MATCH_TEMPLATE_ARGS, QL_MATCH_TEMPLATE_TYPES)

namespace QL_BACKEND {

// The type of the map for inType: double for double, float for the others.
template <typename inType>
using MatchTemplateOut = std::conditional_t<std::is_same<inType, double>::value, double, float>;

// The map of every d0 x d1 slice of sImg: element (x, y) is the sum over the
// template (its first matrix) of the measure's term for the window whose
// top-left element is (x, y), window elements beyond the image counting as
// 0; outType is MatchTemplateOut<inType>. mType 0 to 5
// (QL_SAD to QL_LSSD); the others give a map of zeros.
template <typename inType, typename outType>
Array<outType> match_template(const Array<inType> &sImg, const Array<inType> &tImg,
                              const ql_match_type mType);

namespace kernel {

// One thread per element of out (sImg's dims, dense), 16 x 16 tiles, the
// slices along dimensions 2 and 3 folded into the grid; needMean asks for
// the template's and the window's means, and scaled for the template's
// scaling to the window's mean (r = the window's sum over the template's,
// each compensated in outType for floating input and exact for integers,
// in the same steps, so that a window equal to the template gets r = 1;
// the template's sum once per call, before the map; r = 1 where that sum
// is 0).
template <typename inType, typename outType>
void matchTemplate(OutParam<outType> out, InParam<inType> sImg, InParam<inType> tImg,
                   const int mType, const bool needMean, const bool scaled);

}  // namespace kernel

}  // namespace QL_BACKEND
