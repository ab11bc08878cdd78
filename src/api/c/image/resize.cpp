// The resize entry point.
#include <ql/image.h>

#include "enum_arg.hpp"
#include "handle.hpp"

#include <image/transform.hpp>

// Checks the method and the requested extents, then has the backend resize the input in its own
// element type. The method is held as an int while it is compared and becomes the enum again once
// it is one of the three accepted values.
ql_err ql_resize(ql_array *out, const ql_array in, const dim_t odim0, const dim_t odim1,
                 const ql_interp_type methodArg) {
    return answer(out, [&] {
        const int method = enumArg(methodArg);
        const common::ArrayInfo &info = getInfo(in);
        // clang-format off
        QL_ARG_ASSERT(4, (method == QL_INTERP_BILINEAR || method == QL_INTERP_NEAREST || method == QL_INTERP_LOWER ));
        // clang-format on
        QL_DIM_ASSERT(2, odim0 > 0);
        QL_DIM_ASSERT(3, odim1 > 0);
        const ql::dim4 idims = info.dims();
        // An input without pixels keeps its empty extents.
        const dim_t o0 = idims[0] == 0 ? 0 : odim0, o1 = idims[1] == 0 ? 0 : odim1;
        // A 0 x 5 input with 10 x 10 requested goes on as 0 x 10.
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(
                detail::resize<T>(asArray<T>(in), o0, o1, static_cast<ql_interp_type>(method)));
        });
    });
}
