// RGB to grey and grey to RGB with caller-given weights, composed of type
// conversions, constants, plane views and pending element-wise products and
// sums, which the JIT fuses into one kernel; the grey of a floating image
// is the backend's kernel of the same products and sums, which reads each
// row of the three planes once along its length.
#include <ql/image.h>

#include "handle.hpp"
#include "array/reshape.hpp"

#include <array/join.hpp>
#include <array/tile.hpp>
#include <image/color.hpp>

#include <type_traits>

#include <string>
#include <vector>

namespace {

template <typename cType>
detail::Array<cType> weighted(const detail::Array<cType> &plane, const float w,
                              const ql::dim4 &dims) {
    const detail::Array<cType> weight = detail::constantArray<cType>(dims, cType(w));
    return detail::binaryOp<cType, cType, ql_mul_t>(plane, weight, dims);
}

// b B + (r R + g G) of planes 0, 1 and 2, in cType: for a floating image
// the backend's kernel, for an integer one the composition.
template <typename T, typename cType>
ql_array rgb2gray(const ql_array &in, const float r, const float g, const float b) {
    if constexpr (std::is_same<T, cType>::value) {
        return makeHandle<T>(detail::rgb2grey<T>(asArray<T>(in), r, g, b));
    } else {
        const detail::Array<cType> input = detail::castTo<cType, T>(asArray<T>(in));
        const ql::dim4 &idims = input.dims();
        const ql::dim4 matDims(idims[0], idims[1], 1, idims[3]);
        const ql_seq span = {1, 1, 0};
        const auto plane = [&](double k) {
            const std::vector<ql_seq> seqs = {span, span, ql_seq{k, k, 1}, span};
            return detail::subArray<cType>(input, seqs, true);
        };
        const detail::Array<cType> R = weighted<cType>(plane(0), r, matDims);
        const detail::Array<cType> G = weighted<cType>(plane(1), g, matDims);
        const detail::Array<cType> B = weighted<cType>(plane(2), b, matDims);
        const detail::Array<cType> RG = detail::binaryOp<cType, cType, ql_add_t>(R, G, matDims);
        return makeHandle<cType>(detail::binaryOp<cType, cType, ql_add_t>(B, RG, matDims));
    }
}

// Every two-dimensional slice as planes r grey, g grey, b grey of one image;
// with r, g and b all exactly 1, the input tiled three times along
// dimension 2 in its own type.
template <typename T, typename cType>
ql_array gray2rgb(const ql_array &in, const float r, const float g, const float b) {
    if (r == 1.0f && g == 1.0f && b == 1.0f)
        return makeHandle<T>(detail::tile<T>(asArray<T>(in), ql::dim4(1, 1, 3, 1)));
    const ql::dim4 &idims = getInfo(in).dims();
    const ql::dim4 matDims(idims[0], idims[1], 1, idims[2] * idims[3]);
    const detail::Array<cType> grey =
        detail::castTo<cType, T>(reshapeArray<T>(asArray<T>(in), matDims));
    const detail::Array<cType> R = weighted<cType>(grey, r, matDims);
    const detail::Array<cType> G = weighted<cType>(grey, g, matDims);
    const detail::Array<cType> B = weighted<cType>(grey, b, matDims);
    return makeHandle<cType>(detail::join<cType>(2, detail::join<cType>(2, R, G), B));
}

template <bool isRGB2GRAY>
ql_err convert(ql_array *out, const ql_array in, const float r, const float g, const float b) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 inputDims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (inputDims.ndims()>=2));
        if (isRGB2GRAY)
            QL_ARG_ASSERT_SAY(1, (inputDims[2]==3),
                              "The image is " + common::shapeText(inputDims) +
                                  "; rgb2gray needs 3 colour planes (red, green, blue) along "
                                  "dimension 2: d0 x d1 x 3");
        // clang-format on
        const auto run = [&](auto tag, auto ctag) {
            using T = typename decltype(tag)::type;
            using cType = typename decltype(ctag)::type;
            return isRGB2GRAY ? rgb2gray<T, cType>(in, r, g, b) : gray2rgb<T, cType>(in, r, g, b);
        };
        switch (info.getType()) {
            case f32:
                return run(TypeTag<float>(), TypeTag<float>());
            case f64:
                return run(TypeTag<double>(), TypeTag<double>());
            case s32:
                return run(TypeTag<int>(), TypeTag<float>());
            case u32:
                return run(TypeTag<unsigned>(), TypeTag<float>());
            case u8:
                return run(TypeTag<unsigned char>(), TypeTag<float>());
            case s16:
                return run(TypeTag<short>(), TypeTag<float>());
            case u16:
                return run(TypeTag<unsigned short>(), TypeTag<float>());
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, f64, s32, u32, u8, s16, u16");
        }
    });
}

}  // namespace

ql_err ql_rgb2gray(ql_array *out, const ql_array in, const float r, const float g, const float b) {
    return convert<true>(out, in, r, g, b);
}

ql_err ql_gray2rgb(ql_array *out, const ql_array in, const float r, const float g, const float b) {
    return convert<false>(out, in, r, g, b);
}
