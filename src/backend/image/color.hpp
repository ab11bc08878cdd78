// HSV and RGB conversions, both backends: the operations (entries/image/
// color.cpp) and the launcher each backend defines (cuda/kernel/image/
// hsv_rgb.cu, opencl/kernel/image/hsv_rgb.cpp), for float and double. The
// per-pixel rules are image/image_rules.h.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new array of in's dims whose planes 0, 1 and 2 along dimension 2 hold
// the RGB (hsv2rgb) or HSV (rgb2hsv) values of in's planes 0, 1 and 2, for
// every image of the batch in dimension 3; planes from 3 on are copies of
// in's. The caller makes sure in has at least three planes.
template <typename T>
Array<T> hsv2rgb(const Array<T> &in);
template <typename T>
Array<T> rgb2hsv(const Array<T> &in);

namespace kernel {

// Converts planes 0 to 2 of in into out (dense, in's dims): one thread per
// pixel of a 16 x 16 tile, the images of the batch side by side along the
// first grid dimension.
template <typename T, bool isHSV2RGB>
void hsv2rgb_convert(OutParam<T> out, InParam<T> in);

}  // namespace kernel

}  // namespace QL_BACKEND
