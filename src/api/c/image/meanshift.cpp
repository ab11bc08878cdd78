// The mean-shift filter of images (ql_mean_shift): grey planes one by one,
// or three-channel colour images whose channels move together.
#include <ql/image.h>

#include "handle.hpp"

#include <image/meanshift.hpp>
#include <image/smoothing_types.hpp>

#include <ql/dim4.hpp>

namespace {

// The whole body of ql_mean_shift for each colour flag; the scalar checks
// come before the input is looked at.
template <bool is_color>
ql_err mean_shift(ql_array *out, const ql_array in, const float s_sigma, const float c_sigma,
                  const unsigned iter) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(2, (s_sigma>=0));
        QL_ARG_ASSERT(3, (c_sigma>=0));
        QL_ARG_ASSERT(4, (iter>0));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // clang-format off
        QL_DIM_ASSERT(1, (dims.ndims()>=2));
        if (is_color) QL_DIM_ASSERT(1, (dims[2]==3));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_MEANSHIFT_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(
                detail::meanshift<T, is_color>(asArray<T>(in), s_sigma, c_sigma, iter));
        });
    });
}

}  // namespace

ql_err ql_mean_shift(ql_array *out, const ql_array in, const float s_sigma, const float c_sigma,
                     const unsigned iter, const bool is_color) {
    return is_color ? mean_shift<true>(out, in, s_sigma, c_sigma, iter)
                    : mean_shift<false>(out, in, s_sigma, c_sigma, iter);
}
