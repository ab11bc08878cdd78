// ql_harris: the window length, the checks in their order, the dispatch over
// the image types and the feature list of the corners.
#include <ql/vision.h>

#include "corner_list.hpp"
#include "dispatch.hpp"
#include "frame.hpp"

#include <vision/corner_rules.hpp>
#include <vision/corners.hpp>

#include <ql/dim4.hpp>

// Derives one filter length from the block size and sigma, checks the image and limits, and runs
// the detector instance for the image's element type. The detector fills x, y and score through
// the callback given to cornerList, which adds the constant orientation and size. The lambda's
// result reaches out through answer.
ql_err ql_harris(ql_features *out, const ql_array in, const unsigned max_corners,
                 const float min_response, const float sigma, const unsigned block_size,
                 const float k_thr) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const unsigned filter_len = vision::harrisFilterLength(block_size, sigma);
        // A length of 7 gives edge 3 and a least extent of 2*3+1 = 7.
        const unsigned edge = filter_len / 2;
        const ql::dim4 dims = info.dims();
        const unsigned in_ndims = dims.ndims();
        // clang-format off
        QL_DIM_ASSERT(1, (in_ndims == 2));
        QL_ARG_ASSERT(1, (dims[0] >= (dim_t)(2*edge+1) || dims[1] >= (dim_t)(2*edge+1)));
        QL_ARG_ASSERT(3, (max_corners > 0) || (min_response > 0.0f));
        QL_ARG_ASSERT(7, (k_thr >= 0.01f));
        // Sigma is bounded only for a block_size of 0 to 2; from 3 up this check accepts any
        // sigma.
        QL_ARG_ASSERT(4, (block_size > 2) || (sigma >= 0.5f && sigma <= 5.f));
        QL_ARG_ASSERT(5, (block_size <= 32));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_HARRIS_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return cornerList([&](auto &x, auto &y, auto &score) {
                return detail::harris<T>(x, y, score, asArray<T>(in), max_corners, min_response,
                                         sigma, filter_len, k_thr);
            });
        });
    });
}
