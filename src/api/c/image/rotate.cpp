// The rotate entry point.
#include <ql/image.h>

#include "array/cast_array.hpp"
#include "enum_arg.hpp"
#include "handle.hpp"

#include <image/transform.hpp>
#include <image/transform_plan.hpp>

#include <cmath>

ql_err ql_rotate(ql_array *out, const ql_array in, const float theta, const bool crop,
                 const ql_interp_type methodArg) {
    return answer(out, [&] {
        const int method = enumArg(methodArg);
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 idims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(4, method == QL_INTERP_NEAREST || method == QL_INTERP_BILINEAR || method == QL_INTERP_LOWER);
        // clang-format on
        QL_DIM_ASSERT(1, idims.elements() > 0);
        const auto checked = static_cast<ql_interp_type>(method);
        // An angle that is not a number has no rotated extents nor matrix.
        QL_ARG_ASSERT(2, std::isfinite(theta));
        const auto extents = common::rotatedExtents(idims[0], idims[1], theta, crop);
        const ql::dim4 odims(extents.first, extents.second, idims[2], idims[3]);
        // b8 images turn as their 0/1 bytes: a u8 result.
        if (info.getType() == b8) {
            using U = detail::TypeOf<u8>;
            return makeHandle<U>(detail::rotate<U>(castArray<U>(in), theta, odims, checked));
        }
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::rotate<T>(asArray<T>(in), theta, odims, checked));
        });
    });
}
