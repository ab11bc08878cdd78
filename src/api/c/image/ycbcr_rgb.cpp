// RGB and Y'CbCr conversions of the three broadcast standards, composed of
// plane views, constants and pending element-wise products and sums, joined
// into three planes.
#include <ql/image.h>
#include <ql/index.h>

#include "handle.hpp"

#include <array/join.hpp>

#include <string>

namespace {

// Converts images between RGB on a 0 to 1 scale and Y'CbCr on the 8-bit video scale, in f32 or
// f64. Both entry points go through one checking template, which picks the element type and calls
// the converting one. That one splits the input into three planes, combines them with weights from
// the chosen standard and joins the results along dimension 2. Results are not clamped, and planes
// past the third are ignored.
struct Luma {
    float kb, kr;
};

// Any value other than the two named cases gets the BT.601 weights; none is refused.
Luma lumaOf(const ql_ycc_std standard) {
    switch (standard) {
        case QL_YCC_709:
            return {0.0722f, 0.2126f};
        case QL_YCC_2020:
            return {0.0593f, 0.2627f};
        default:
            return {0.114f, 0.299f};
    }
}

template <typename T>
struct Terms {
    // The shape shared by every operand, constants included.
    ql::dim4 dims;
    detail::Array<T> constant(double c) const { return detail::constantArray<T>(dims, T(c)); }
    // c x, the constant first.
    detail::Array<T> times(double c, const detail::Array<T> &x) const {
        return detail::binaryOp<T, T, ql_mul_t>(constant(c), x, dims);
    }
    detail::Array<T> plus(const detail::Array<T> &a, const detail::Array<T> &b) const {
        return detail::binaryOp<T, T, ql_add_t>(a, b, dims);
    }
    detail::Array<T> minus(const detail::Array<T> &a, double c) const {
        return detail::binaryOp<T, T, ql_sub_t>(a, constant(c), dims);
    }
};

template <typename T, bool isYCbCr2RGB>
ql_array convert(const ql_array &in, const ql_ycc_std standard) {
    const Luma luma = lumaOf(standard);
    // The three weights sum to 1, so grey keeps its value as luma; for BT.601 kg is 0.587.
    const float kb = luma.kb, kr = luma.kr, kg = 1.0f - kb - kr;
    // Planes 0, 1 and 2, selected as ql_index selects them (a missing plane
    // fails with its code).
    HandleGuard planes[3];
    // The step of 0 marks a whole axis, so images stacked along dimension 3 are converted
    // together.
    const ql_seq span = {1, 1, 0};
    for (int k = 0; k < 3; ++k) {
        const ql_seq seqs[4] = {span, span, {double(k), double(k), 1}, span};
        QL_CHECK(ql_index(planes[k].out(), in, 4, seqs));
    }
    const detail::Array<T> &c0 = asArray<T>(planes[0].get());
    const detail::Array<T> &c1 = asArray<T>(planes[1].get());
    const detail::Array<T> &c2 = asArray<T>(planes[2].get());
    const Terms<T> t{c0.dims()};
    detail::Array<T> o0 = c0, o1 = c1, o2 = c2;
    if (isYCbCr2RGB) {
        // These are 1/219 and 1/112: luma spans 16 to 235, and chroma reaches 112 either side of
        // 128. A Y' of 235 gives (235 - 16) / 219 = 1.
        const float c219 = 0.00456621f, c112 = 0.008928571f;
        const float cy = c219, cr = (1 - kr) * c112, cb = (1 - kb) * c112;
        // Green is what remains of luma after red and blue, divided by kg, so both factors are
        // negative.
        const float gr = (kr - 1) * c112 * kr * (1 / kg), gb = (kb - 1) * c112 * kb * (1 / kg);
        const detail::Array<T> Y0 = t.minus(c0, 16), Cb0 = t.minus(c1, 128), Cr0 = t.minus(c2, 128);
        o0 = t.plus(t.times(cy, Y0), t.times(cr, Cr0));
        o1 = t.plus(t.plus(t.times(cy, Y0), t.times(gr, Cr0)), t.times(gb, Cb0));
        o2 = t.plus(t.times(cy, Y0), t.times(cb, Cb0));
    } else {
        const double Kb = kb, Kr = kr, Kg = kg;
        // Both differences are negative, which makes the weights divided by them below negative
        // too.
        const double kr1 = static_cast<float>(kr - 1.0f), kb1 = static_cast<float>(kb - 1.0f);
        const detail::Array<T> Y =
            t.plus(t.plus(t.times(Kr, c0), t.times(Kg, c1)), t.times(Kb, c2));
        // The weights sum to 0, so grey has no chroma: for BT.601 they are about 0.5, -0.419 and
        // -0.081.
        const detail::Array<T> Cr = t.plus(t.plus(t.times(0.5, c0), t.times(0.5 * Kg / kr1, c1)),
                                           t.times(0.5 * Kb / kr1, c2));
        const detail::Array<T> Cb = t.plus(
            t.plus(t.times(0.5 * Kr / kb1, c0), t.times(0.5 * Kg / kb1, c1)), t.times(0.5, c2));
        // Black becomes 16 and white 219 + 16 = 235.
        o0 = t.plus(t.times(219, Y), t.constant(16));
        // Chroma of -0.5 to 0.5 lands on 16 to 240; pure blue gives 224 x 0.5 + 128 = 240.
        o1 = t.plus(t.times(224, Cb), t.constant(128));
        o2 = t.plus(t.times(224, Cr), t.constant(128));
    }
    return makeHandle<T>(detail::join<T>(2, detail::join<T>(2, o0, o1), o2));
}

template <bool isYCbCr2RGB>
ql_err convert(ql_array *out, const ql_array in, const ql_ycc_std standard) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 inputDims = info.dims();
        // clang-format off
        QL_ARG_ASSERT_SAY(1, (inputDims.ndims() >= 3),
                          "The image is " + common::shapeText(inputDims) + "; " +
                              (isYCbCr2RGB ? "ycbcr2rgb needs 3 planes (Y', Cb, Cr)"
                                           : "rgb2ycbcr needs 3 planes (red, green, blue)") +
                              " along dimension 2: d0 x d1 x 3");
        // clang-format on
        switch (info.getType()) {
            case f32:
                return convert<float, isYCbCr2RGB>(in, standard);
            case f64:
                return convert<double, isYCbCr2RGB>(in, standard);
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, f64");
        }
    });
}

}  // namespace

ql_err ql_rgb2ycbcr(ql_array *out, const ql_array in, const ql_ycc_std standard) {
    return convert<false>(out, in, standard);
}

ql_err ql_ycbcr2rgb(ql_array *out, const ql_array in, const ql_ycc_std standard) {
    return convert<true>(out, in, standard);
}
