// Colour-space conversion in one step, and the HSV pair on the backend.
#include <ql/array.h>
#include <ql/image.h>

#include "handle.hpp"

#include <image/color.hpp>

#include <string>

namespace {

// The body of ql_hsv2rgb (true) and ql_rgb2hsv (false). The conversion reads
// and writes planes 0 to 2 of every image, so at least three are required;
// further planes (an alpha plane) pass through.
template <bool isHSV2RGB>
ql_err convert(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        // Null handles, released handles and arrays of another device are refused here, before the
        // shape or the type is read.
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 inputDims = info.dims();
        const std::string planes = "The image is " + common::shapeText(inputDims) + "; " +
                                   (isHSV2RGB ? "hsv2rgb needs 3 planes (hue, saturation, value)"
                                              : "rgb2hsv needs 3 planes (red, green, blue)") +
                                   " along dimension 2: d0 x d1 x 3 (further planes pass through)";
        // clang-format off
        QL_ARG_ASSERT_SAY(1, (inputDims.ndims() >= 3), planes);
        // The number of dimensions alone does not prove three planes: an 8 x 8 x 2 array has three
        // dimensions and is refused here.
        QL_ARG_ASSERT_SAY(1, (inputDims[2]>=3), planes);
        // clang-format on
        switch (info.getType()) {
            // asArray casts without checking, so the element type in each case must match its
            // label.
            case f32: {
                const auto &a = asArray<float>(in);
                return makeHandle<float>(isHSV2RGB ? detail::hsv2rgb<float>(a)
                                                   : detail::rgb2hsv<float>(a));
            }
            case f64: {
                const auto &a = asArray<double>(in);
                return makeHandle<double>(isHSV2RGB ? detail::hsv2rgb<double>(a)
                                                    : detail::rgb2hsv<double>(a));
            }
            default:
                // Integer images are refused, not converted. Nothing is returned after the switch,
                // so this line has to leave by throwing.
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, f64");
        }
    });
}

// One conversion cell: the entry point's code, thrown again with "\n" so that
// the last error names this step.
template <ql_cspace_t From, ql_cspace_t To>
ql_array color_space(const ql_array in) {
    ql_array result = nullptr;
    ql_err code = QL_SUCCESS;
    // Every supported pair has RGB on one side, so HSV to YCbCr ends in the final else; a caller
    // reaches it with two calls through RGB.
    if (From == QL_GRAY && To == QL_RGB)
        code = ql_gray2rgb(&result, in, 1.0f, 1.0f, 1.0f);
    else if (From == QL_RGB && To == QL_GRAY)
        code = ql_rgb2gray(&result, in, 0.2126f, 0.7152f, 0.0722f);
    else if (From == QL_RGB && To == QL_HSV)
        code = ql_rgb2hsv(&result, in);
    else if (From == QL_RGB && To == QL_YCbCr)
        code = ql_rgb2ycbcr(&result, in, QL_YCC_601);
    else if (From == QL_HSV && To == QL_RGB)
        code = ql_hsv2rgb(&result, in);
    else if (From == QL_YCbCr && To == QL_RGB)
        code = ql_ycbcr2rgb(&result, in, QL_YCC_601);
    else
        QL_ERROR("Color Space: Conversion from source type to output type not supported",
                 QL_ERR_NOT_SUPPORTED);
    // Checked before result is used, since a failed call leaves no handle to return. Nothing after
    // it can throw, so result needs no guard.
    QL_CHECK(code);
    return result;
}

// Turns the run-time target into a template argument, the second of two such steps.
template <ql_cspace_t From>
ql_array color_space(const ql_array in, const ql_cspace_t to) {
    switch (to) {
        case QL_GRAY:
            return color_space<From, QL_GRAY>(in);
        case QL_RGB:
            return color_space<From, QL_RGB>(in);
        case QL_HSV:
            return color_space<From, QL_HSV>(in);
        // Stands for QL_YCbCr alone, because ql_color_space has already refused codes outside the
        // four.
        default:
            return color_space<From, QL_YCbCr>(in);
    }
}

}  // namespace

ql_err ql_hsv2rgb(ql_array *out, const ql_array in) { return convert<true>(out, in); }

ql_err ql_rgb2hsv(ql_array *out, const ql_array in) { return convert<false>(out, in); }

// The source is resolved first, then the target: from QL_RGB to QL_GRAY goes through
// color_space<QL_RGB> and color_space<QL_RGB, QL_GRAY> to ql_rgb2gray.
ql_err ql_color_space(ql_array *out, const ql_array in, const ql_cspace_t to,
                      const ql_cspace_t from) {
    // Equal spaces need no conversion, so the result is a second handle to the same data, and the
    // checks of planes and element type in the conversions do not apply.
    if (to == from) return ql_retain_array(out, in);
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(2, (to == QL_GRAY || to == QL_RGB || to == QL_HSV || to == QL_YCbCr));
        // Both codes must be checked before the switches, whose default branches would take an
        // unknown code for QL_YCbCr.
        QL_ARG_ASSERT(3, (from == QL_GRAY || from == QL_RGB || from == QL_HSV || from == QL_YCbCr));
        // clang-format on
        switch (from) {
            case QL_GRAY:
                return color_space<QL_GRAY>(in, to);
            case QL_RGB:
                return color_space<QL_RGB>(in, to);
            case QL_HSV:
                return color_space<QL_HSV>(in, to);
            default:
                return color_space<QL_YCbCr>(in, to);
        }
    });
}
