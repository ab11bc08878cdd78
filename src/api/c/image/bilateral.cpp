// The bilateral filter of images (ql_bilateral): the backend filter of the
// element type, integers and b8 into f32.
#include <ql/image.h>

#include "handle.hpp"

#include <image/bilateral.hpp>
#include <image/smoothing_types.hpp>

#include <ql/dim4.hpp>

namespace {

// The whole body of ql_bilateral for each colour flag. A sigma of zero or
// below (or NaN) gives every pixel the weight 0 / 0 and a NaN result, so
// both are refused before the input is looked at.
template <bool isColor>
ql_err bilateral(ql_array *out, const ql_array &in, const float &sigma_space,
                 const float &sigma_color) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(2, (sigma_space>0));
        QL_ARG_ASSERT(3, (sigma_color>0));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // clang-format off
        QL_DIM_ASSERT(1, (dims.ndims()>=2));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_BILATERAL_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            using To = detail::BilateralOut<T>;
            return makeHandle<To>(
                detail::bilateral<T, To, isColor>(asArray<T>(in), sigma_space, sigma_color));
        });
    });
}

}  // namespace

ql_err ql_bilateral(ql_array *out, const ql_array in, const float spatial_sigma,
                    const float chromatic_sigma, const bool isColor) {
    return isColor ? bilateral<true>(out, in, spatial_sigma, chromatic_sigma)
                   : bilateral<false>(out, in, spatial_sigma, chromatic_sigma);
}
