// HSV and RGB conversions, written once for both backends.
#include <image/color.hpp>

#include <contract.hpp>

namespace QL_BACKEND {

namespace {

// The kernel writes planes 0 to 2; an image with more planes (RGBA) starts
// as a copy of the input, so that the planes after the third pass through.
template <typename T, bool isHSV2RGB>
Array<T> convert(const Array<T> &in) {
    Array<T> out = in.dims()[2] > 3 ? copyArray<T>(in) : emptyArray<T>(in.dims());
    const InParam<T> inParam = in;
    const OutParam<T> outParam = out;
    kernel::hsv2rgb_convert<T, isHSV2RGB>(outParam, inParam);
    return out;
}

}  // namespace

template <typename T>
Array<T> hsv2rgb(const Array<T> &in) {
    return convert<T, true>(in);
}

template <typename T>
Array<T> rgb2hsv(const Array<T> &in) {
    return convert<T, false>(in);
}

template <typename T>
Array<T> rgb2grey(const Array<T> &in, const float r, const float g, const float b) {
    const ql::dim4 &d = in.dims();
    Array<T> out = emptyArray<T>(ql::dim4(d[0], d[1], 1, d[3]));
    if (out.dims().elements() == 0) return out;
    const InParam<T> inParam = in;
    const OutParam<T> outParam = out;
    kernel::rgb2grey_convert<T>(outParam, inParam, T(r), T(g), T(b));
    return out;
}

#define QL_INSTANTIATE_HSV(T)                       \
    template Array<T> hsv2rgb<T>(const Array<T> &); \
    template Array<T> rgb2hsv<T>(const Array<T> &); \
    template Array<T> rgb2grey<T>(const Array<T> &, float, float, float);
QL_INSTANTIATE_HSV(float)
QL_INSTANTIATE_HSV(double)
#undef QL_INSTANTIATE_HSV

}  // namespace QL_BACKEND
