// The median along a dimension and of a whole array: the argument checks and
// the dispatch to the backend median.
#include <ql/statistics.h>

#include "statistics_frame.hpp"

#include <array/statistics_types.hpp>

using namespace stats;

namespace {

using MedianTypes = QL_TYPE_LIST(QL_MEDIAN_TYPES);

}  // namespace

ql_err ql_median(ql_array *out, const ql_array in, const dim_t dim) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(2, (dim>=0 && dim<=3));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        return dispatchType<MedianTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle(detail::stats::median(asArray<T>(in), static_cast<int>(dim)));
        });
    });
}

ql_err ql_median_all(double *real, double *imag, const ql_array in) {
    (void)imag;
    return answerValue(real, [&] {
        const common::ArrayInfo &info = getInfo(in);
        *real = dispatchType<MedianTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return detail::stats::medianAll(asArray<T>(in));
        });
    });
}
