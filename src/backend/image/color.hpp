// HSV and RGB conversions and the grey of an RGB image, both backends: the
// operations (entries/image/color.cpp) and the launchers each backend
// defines (cuda/kernel/image/hsv_rgb.cu and rgb_grey.cu, opencl/kernel/
// image/hsv_rgb.cpp and rgb_grey.cpp), for float and double. The per-pixel
// HSV rules are image/image_rules.h.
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

// A new d0 x d1 x 1 x d3 array of b B + (r R + g G) for the planes R, G and
// B (0, 1 and 2 along dimension 2) of every image of in, in T: each product
// and sum rounded on its own (never fused), as element-wise products by
// constant arrays of the weights and their sums give. The caller makes sure
// in has three planes.
template <typename T>
Array<T> rgb2grey(const Array<T> &in, float r, float g, float b);

namespace kernel {

// Converts planes 0 to 2 of in into out (dense, in's dims): one thread per
// pixel of a 16 x 16 tile, the images of the batch side by side along the
// first grid dimension (on an OpenCL CPU device one work-item per piece of
// a row instead).
template <typename T, bool isHSV2RGB>
void hsv2rgb_convert(OutParam<T> out, InParam<T> in);

// Writes the grey of in's planes 0 to 2 (rgb2grey's rule, weights in T)
// into out, dense, in's dims but one plane: the same launch shapes as
// hsv2rgb_convert.
template <typename T>
void rgb2grey_convert(OutParam<T> out, InParam<T> in, T r, T g, T b);

}  // namespace kernel

}  // namespace QL_BACKEND
