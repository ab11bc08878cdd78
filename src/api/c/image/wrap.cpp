// The wrap entry point.
#include <ql/image.h>

#include "handle.hpp"
#include "image/window_counts.hpp"

#include <image/wrap.hpp>

ql_err ql_wrap(ql_array *out, const ql_array in, const dim_t ox, const dim_t oy, const dim_t wx,
               const dim_t wy, const dim_t sx, const dim_t sy, const dim_t px, const dim_t py,
               const bool is_column) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 idims = info.dims();
        QL_ARG_ASSERT(4, wx > 0);
        QL_ARG_ASSERT(6, sx > 0);
        QL_ARG_ASSERT(7, sy > 0);
        // The output's extents, and paddings that keep every window element
        // inside its window (a negative one would read before the slice).
        QL_ARG_ASSERT(2, ox > 0);
        QL_ARG_ASSERT(3, oy > 0);
        QL_ARG_ASSERT(8, px >= 0);
        QL_ARG_ASSERT(9, py >= 0);
        // The input must hold wx x wy elements per window and one window
        // per position; counts past 64 bits match no input.
        dim_t nx = 0, ny = 0, patch = 0, patches = 0;
        const bool countable = wincount::windowsAlong(ox, wx, sx, px, nx) &&
                               wincount::windowsAlong(oy, wy, sy, py, ny) &&
                               wincount::product(wx, wy, patch) &&
                               wincount::product(nx, ny, patches);
        const dim_t patch_size = is_column ? idims[0] : idims[1];
        const dim_t num_patches = is_column ? idims[1] : idims[0];
        QL_DIM_ASSERT(1, countable && patch_size == patch);
        QL_DIM_ASSERT(1, countable && num_patches == patches);
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(
                detail::wrap<T>(asArray<T>(in), ox, oy, wx, wy, sx, sy, px, py, is_column));
        });
    });
}
