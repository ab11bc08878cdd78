// The geometric image functions of the class interface.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

// Resamples and rearranges images by passing an input handle and plain numbers to one
// function-interface call apiece, then wrapping the handle that comes back in an owning array. An
// error code throws before that array is built. The resize overloads that take scales first turn
// them into output extents and then make the same ql_resize call as the one that takes extents.
array resize(const array &in, const dim_t odim0, const dim_t odim1, const ql_interp_type method) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_resize(&out, in.get(), odim0, odim1, method));
    return array(out);
}

array resize(const float scale0, const float scale1, const array &in, const ql_interp_type method) {
    // The product is formed in float and the cast drops the fraction: an extent of 7 with a scale
    // of 0.5 gives 3.5 and so 3. A small enough scale gives an extent of 0, which is passed on as
    // it is.
    const dim_t odim1 = static_cast<dim_t>(static_cast<float>(in.dims(1)) * scale1);
    const dim_t odim0 = static_cast<dim_t>(static_cast<float>(in.dims(0)) * scale0);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_resize(&out, in.get(), odim0, odim1, method));
    return array(out);
}

array resize(const float scale, const array &in, const ql_interp_type method) {
    // One factor serves both dimensions, with the same truncation: a 10 by 7 input at 0.5 asks for
    // 5 by 3.
    const dim_t odim1 = static_cast<dim_t>(static_cast<float>(in.dims(1)) * scale);
    const dim_t odim0 = static_cast<dim_t>(static_cast<float>(in.dims(0)) * scale);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_resize(&out, in.get(), odim0, odim1, method));
    return array(out);
}

array rotate(const array &in, const float theta, const bool crop, const ql_interp_type method) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_rotate(&out, in.get(), theta, crop, method));
    return array(out);
}

// Inside the body the parameter transform hides the function of that name.
array transform(const array &in, const array &transform, const dim_t odim0, const dim_t odim1,
                const ql_interp_type method, const bool inverse) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_transform(&out, in.get(), transform.get(), odim0, odim1, method, inverse));
    return array(out);
}

array translate(const array &in, const float trans0, const float trans1, const dim_t odim0,
                const dim_t odim1, const ql_interp_type method) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_translate(&out, in.get(), trans0, trans1, odim0, odim1, method));
    return array(out);
}

array scale(const array &in, const float scale0, const float scale1, const dim_t odim0,
            const dim_t odim1, const ql_interp_type method) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_scale(&out, in.get(), scale0, scale1, odim0, odim1, method));
    return array(out);
}

// The function interface takes the method before the inverse flag.
array skew(const array &in, const float skew0, const float skew1, const dim_t odim0,
           const dim_t odim1, const bool inverse, const ql_interp_type method) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_skew(&out, in.get(), skew0, skew1, odim0, odim1, method, inverse));
    return array(out);
}

array transformCoordinates(const array &tf, const float d0, const float d1) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_transform_coordinates(&out, tf.get(), d0, d1));
    return array(out);
}

array unwrap(const array &in, const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
             const dim_t px, const dim_t py, const bool is_column) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_unwrap(&out, in.get(), wx, wy, sx, sy, px, py, is_column));
    return array(out);
}

// The argument list is that of unwrap with ox and oy put in front. Eight dim_t values in a row let
// a swapped pair compile unnoticed, so keep the order of the ql_wrap call.
array wrap(const array &in, const dim_t ox, const dim_t oy, const dim_t wx, const dim_t wy,
           const dim_t sx, const dim_t sy, const dim_t px, const dim_t py, const bool is_column) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_wrap(&out, in.get(), ox, oy, wx, wy, sx, sy, px, py, is_column));
    return array(out);
}

}  // namespace ql
