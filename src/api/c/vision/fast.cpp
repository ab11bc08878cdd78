// ql_fast: the checks in their order, the dispatch over the image types and
// the feature list of the corners.
#include <ql/vision.h>

#include "corner_list.hpp"
#include "dispatch.hpp"
#include "frame.hpp"

#include <vision/corners.hpp>

#include <ql/dim4.hpp>

ql_err ql_fast(ql_features *out, const ql_array in, const float thr, const unsigned arc_length,
               const bool non_max, const float feature_ratio, const unsigned edge) {
    // The border is compared in 64 bits: 2 * edge + 1 wraps in 32 for an
    // edge of 2^31 or more.
    return answer(out, [&, edge = dim_t(edge)] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        const unsigned in_ndims = dims.ndims();
        // clang-format off
        QL_ARG_ASSERT(2, (dims[0] >= (dim_t)(2*edge+1) || dims[1] >= (dim_t)(2*edge+1)));
        QL_ARG_ASSERT(3, thr > 0.0f);
        QL_ARG_ASSERT(4, (arc_length >= 9 && arc_length <= 16));
        QL_ARG_ASSERT(6, (feature_ratio > 0.0f && feature_ratio <= 1.0f));
        QL_DIM_ASSERT(1, (in_ndims <= 3 && in_ndims >= 2));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_FAST_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return cornerList([&](auto &x, auto &y, auto &score) {
                return detail::fast<T>(x, y, score, asArray<T>(in), thr, arc_length, non_max,
                                       feature_ratio, unsigned(edge));
            });
        });
    });
}
