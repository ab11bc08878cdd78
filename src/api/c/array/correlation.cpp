// The covariance of two arrays of column observations and the correlation
// coefficient of two arrays: the argument checks and the dispatch to the
// backend statistics.
#include <ql/statistics.h>

#include "statistics_frame.hpp"

#include <array/statistics_types.hpp>

using namespace stats;

namespace {

using CovTypes = QL_TYPE_LIST(QL_COV_TYPES);
using CorrcoefTypes = QL_TYPE_LIST(QL_CORRCOEF_TYPES);

// The descriptors of the two inputs, each looked up with the device check.
struct Pair {
    const common::ArrayInfo &x, &y;
    const ql::dim4 &xDims, &yDims;
    const ql_dtype xType, yType;
    Pair(const ql_array X, const ql_array Y)
        : x(getInfo(X)),
          y(getInfo(Y)),
          xDims(x.dims()),
          yDims(y.dims()),
          xType(x.getType()),
          yType(y.getType()) {}
};

}  // namespace

ql_err ql_cov(ql_array *out, const ql_array X, const ql_array Y, const bool isbiased) {
    return answer(out, [&] {
        const Pair p(X, Y);
        const ql::dim4 &xDims = p.xDims, &yDims = p.yDims;
        const ql_dtype xType = p.xType, yType = p.yType;
        // clang-format off
        QL_ARG_ASSERT(1, (xDims.ndims()<=2));
        QL_ARG_ASSERT(2, (xDims.ndims()==yDims.ndims()));
        QL_ARG_ASSERT(2, (xDims[0]==yDims[0]));
        QL_ARG_ASSERT(2, (xDims[1]==yDims[1]));
        QL_ARG_ASSERT(2, (xType==yType));
        // clang-format on
        return dispatchType<CovTypes>(xType, 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle(detail::stats::covariance(asArray<T>(X), asArray<T>(Y), isbiased));
        });
    });
}

ql_err ql_corrcoef(double *real, double *imag, const ql_array X, const ql_array Y) {
    (void)imag;
    return answerValue(real, [&] {
        const Pair p(X, Y);
        const ql::dim4 &xDims = p.xDims, &yDims = p.yDims;
        const ql_dtype xType = p.xType, yType = p.yType;
        // clang-format off
        QL_ARG_ASSERT(2, (xType==yType));
        QL_ARG_ASSERT(2, (xDims.ndims()==yDims.ndims()));
        for (dim_t i = 0; i < xDims.ndims(); i++) QL_ARG_ASSERT(2, (xDims[i]==yDims[i]));
        // clang-format on
        *real = dispatchType<CorrcoefTypes>(xType, 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return detail::stats::correlation(asArray<T>(X), asArray<T>(Y));
        });
    });
}
