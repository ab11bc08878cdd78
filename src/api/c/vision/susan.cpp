// ql_susan: the checks in their order, the dispatch over the image types and
// the feature list of the corners.
#include <ql/vision.h>

#include "corner_list.hpp"
#include "dispatch.hpp"
#include "frame.hpp"

#include <vision/corners.hpp>

#include <ql/dim4.hpp>

ql_err ql_susan(ql_features *out, const ql_array in, const unsigned radius, const float diff_thr,
                const float geom_thr, const float feature_ratio, const unsigned edge) {
    // The border is compared in 64 bits: 2 * edge + 1 wraps in 32 for an
    // edge of 2^31 or more.
    return answer(out, [&, edge = dim_t(edge)] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, dims.ndims()==2);
        QL_ARG_ASSERT(2, radius < 10);
        QL_ARG_ASSERT(2, radius<=edge);
        QL_ARG_ASSERT(3, diff_thr > 0.0f);
        QL_ARG_ASSERT(4, geom_thr > 0.0f);
        QL_ARG_ASSERT(5, (feature_ratio > 0.0f && feature_ratio <= 1.0f));
        QL_ARG_ASSERT(6, (dims[0] >= (dim_t)(2*edge+1) || dims[1] >= (dim_t)(2*edge+1)));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_SUSAN_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return cornerList([&](auto &x, auto &y, auto &score) {
                return detail::susan<T>(x, y, score, asArray<T>(in), radius, diff_thr, geom_thr,
                                        feature_ratio, unsigned(edge));
            });
        });
    });
}
