// The unwrap entry point.
#include <ql/image.h>

#include "handle.hpp"
#include "image/window_counts.hpp"

#include <image/wrap.hpp>

#include <string>

// Checks windows, strides and paddings against the input's first two extents, then runs
// detail::unwrap for its element type. The strides are known to be above 0 before windowsAlong
// divides by them.
ql_err ql_unwrap(ql_array *out, const ql_array in, const dim_t wx, const dim_t wy, const dim_t sx,
                 const dim_t sy, const dim_t px, const dim_t py, const bool is_column) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 idims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(2, wx > 0 && wx <= wincount::paddedReach(idims[0], px));
        QL_ARG_ASSERT(3, wy > 0 && wy <= wincount::paddedReach(idims[1], py));
        QL_ARG_ASSERT(4, sx > 0);
        QL_ARG_ASSERT(5, sy > 0);
        // An extent of 0 cannot pass: wx <= px and px < wx never hold together.
        QL_ARG_ASSERT(6, px >= 0 && px < wx);
        QL_ARG_ASSERT(7, py >= 0 && py < wy);
        // clang-format on
        // The result's extents, window elements by windows, must be countable.
        dim_t nx = 0, ny = 0, patch = 0, patches = 0;
        // The counts serve only this check and are not passed on. An extent of 5 with window 3,
        // stride 2 and no padding counts (5 - 3) / 2 + 1 = 2 windows.
        QL_DIM_ASSERT_SAY(1,
                          wincount::windowsAlong(idims[0], wx, sx, px, nx) &&
                              wincount::windowsAlong(idims[1], wy, sy, py, ny) &&
                              wincount::product(wx, wy, patch) &&
                              wincount::product(nx, ny, patches),
                          std::string("The windows and paddings give extents past 64 bits"));
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(
                detail::unwrap<T>(asArray<T>(in), wx, wy, sx, sy, px, py, is_column));
        });
    });
}
