// The transform entry points: ql_transform with the caller's matrices, and
// translate, scale and skew, which build one affine matrix (output pixel to
// input position) and go through ql_transform.
#include <ql/array.h>
#include <ql/image.h>

#include "enum_arg.hpp"
#include "handle.hpp"

#include <image/transform.hpp>
#include <image/transform_plan.hpp>
#include <tables/type_table.hpp>

#include <cmath>
#include <string>

namespace {

// ql_transform with its method as the int a caller passed.
ql_err transformEntry(ql_array *out, const ql_array in, const ql_array tf, const dim_t odim0,
                      const dim_t odim1, const int method, const bool inverse) {
    return answer(out, [&] {
        const common::ArrayInfo &t_info = getInfo(tf);
        const common::ArrayInfo &i_info = getInfo(in);
        const ql::dim4 tdims = t_info.dims();
        const ql::dim4 idims = i_info.dims();
        // clang-format off
        QL_ARG_ASSERT_SAY(2, t_info.getType() == f32,
                          std::string("The transform is ") + common::dtypeCode(t_info.getType()) +
                              "; its matrices must be f32");
        QL_ARG_ASSERT(5, method == QL_INTERP_NEAREST || method == QL_INTERP_BILINEAR || method == QL_INTERP_LOWER);
        QL_DIM_ASSERT(2, (tdims[0] == 3 && (tdims[1] == 2 || tdims[1] == 3)));
        QL_DIM_ASSERT(1, idims.elements() > 0);
        QL_DIM_ASSERT(1, (idims.ndims() == 2 || idims.ndims() == 3));
        // clang-format on
        QL_DIM_ASSERT(3, odim0 >= 0);
        QL_DIM_ASSERT(4, odim1 >= 0);
        const bool perspective = tdims[1] == 3;
        // The matrices of one call must fit the room the devices keep for them.
        if (tdims[2] > common::maxTransforms(perspective))
            QL_ERROR("At most 384 affine or 256 perspective matrices per call",
                     QL_ERR_INVALID_SIZE);
        // Either extent 0 asks for the input's; the product is not formed, as
        // it can overflow.
        const bool useInput = odim0 == 0 || odim1 == 0;
        const ql::dim4 odims(useInput ? idims[0] : odim0, useInput ? idims[1] : odim1,
                             idims[2] * tdims[2], 1);
        return dispatchType(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            QL_DIM_ASSERT(3, elementsFit(odims, sizeof(T)));
            return makeHandle<T>(detail::transform<T>(asArray<T>(in), asArray<float>(tf), odims,
                                                      static_cast<ql_interp_type>(method), inverse,
                                                      perspective));
        });
    });
}

// ql_transform of in under the affine matrix m (output pixel to input
// position), uploaded for the call and released on every path.
ql_array transformBy(const ql_array in, const float (&m)[6], const dim_t odim0, const dim_t odim1,
                     const int method) {
    const dim_t tdims[] = {3, 2};
    HandleGuard t;
    QL_CHECK(ql_create_array(t.out(), m, 2, tdims, f32));
    HandleGuard result;
    QL_CHECK(transformEntry(result.out(), in, t.get(), odim0, odim1, method, true));
    return result.take();
}

}  // namespace

ql_err ql_transform(ql_array *out, const ql_array in, const ql_array tf, const dim_t odim0,
                    const dim_t odim1, const ql_interp_type method, const bool inverse) {
    return transformEntry(out, in, tf, odim0, odim1, enumArg(method), inverse);
}

ql_err ql_translate(ql_array *out, const ql_array in, const float trans0, const float trans1,
                    const dim_t odim0, const dim_t odim1, const ql_interp_type method) {
    return answer(out, [&] {
        const float m[6] = {1, 0, trans0, 0, 1, trans1};
        return transformBy(in, m, odim0, odim1, enumArg(method));
    });
}

ql_err ql_scale(ql_array *out, const ql_array in, const float scale0, const float scale1,
                const dim_t odim0, const dim_t odim1, const ql_interp_type method) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        // A negative extent is refused even where the other, 0, asks for
        // extents from the scales.
        QL_DIM_ASSERT(4, odim0 >= 0);
        QL_DIM_ASSERT(5, odim1 >= 0);
        const ql::dim4 idims = info.dims();
        const float d0 = static_cast<float>(idims[0]), d1 = static_cast<float>(idims[1]);
        dim_t o0 = odim0, o1 = odim1;
        float sx, sy;
        if (odim0 == 0 || odim1 == 0) {
            QL_DIM_ASSERT(2, scale0 != 0);
            QL_DIM_ASSERT(3, scale1 != 0);
            sx = 1.f / scale0;
            sy = 1.f / scale1;
            // A size that is not a count (a negative or non-finite scale) is
            // refused by ql_transform's size checks or here.
            const float f0 = d0 / sx, f1 = d1 / sy;
            QL_DIM_ASSERT(2, std::isfinite(f0) && f0 > -1.f && f0 < 9.2e18f);
            QL_DIM_ASSERT(3, std::isfinite(f1) && f1 > -1.f && f1 < 9.2e18f);
            o0 = static_cast<dim_t>(f0);
            o1 = static_cast<dim_t>(f1);
        } else if (scale0 == 0 || scale1 == 0) {
            sx = d0 / static_cast<float>(odim0);
            sy = d1 / static_cast<float>(odim1);
        } else {
            sx = 1.f / scale0;
            sy = 1.f / scale1;
        }
        const float m[6] = {sx, 0, 0, 0, sy, 0};
        return transformBy(in, m, o0, o1, enumArg(method));
    });
}

ql_err ql_skew(ql_array *out, const ql_array in, const float skew0, const float skew1,
               const dim_t odim0, const dim_t odim1, const ql_interp_type method,
               const bool inverse) {
    return answer(out, [&] {
        const float tx = std::tan(skew0), ty = std::tan(skew1);
        // The skew: output (x, y) reads the input at (x + ty y, tx x + y).
        float m[6] = {1, ty, 0, tx, 1, 0};
        if (inverse) {
            // Its exact inverse: the position whose skew is (x, y).
            const float det = 1.f - tx * ty;
            QL_ARG_ASSERT(2, det != 0);
            const float d = 1.f / det;
            m[0] = d;
            m[1] = -d * ty;
            m[3] = -d * tx;
            m[4] = d;
        }
        return transformBy(in, m, odim0, odim1, enumArg(method));
    });
}
