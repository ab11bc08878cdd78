// The covariance of two arrays of column observations, and the correlation
// coefficient of two arrays, composed of sums and pending element-wise
// nodes. Both take deviations from means first and only then sum products,
// so a large common offset does not cancel the digits that matter.
#include <ql/statistics.h>

#include "statistics.hpp"

#include <statistics_types.hpp>

using namespace stats;

namespace {

using CovTypes = QL_TYPE_LIST(QL_COV_TYPES);
using CorrcoefTypes = QL_TYPE_LIST(QL_CORRCOEF_TYPES);

// Column j of the result: the sum over the rows of the products of the
// deviations of X and Y from their column j means, over N or N - 1.
template <typename T>
Array<Result<T>> covariance(const Array<T> &X, const Array<T> &Y, bool isbiased) {
    using W = Work<T>;
    const ql::dim4 &dims = X.dims();
    const ql::dim4 odims = reducedDims(dims, 0);
    if (odims.elements() == 0) return detail::emptyArray<Result<T>>(odims);
    const dim_t n = dims[0];
    requireElements(n, 1);
    const Array<W> dX = apply<ql_sub_t>(detail::castTo<W, T>(X), meanAlong<T, W>(X, 0), dims);
    const Array<W> dY = apply<ql_sub_t>(detail::castTo<W, T>(Y), meanAlong<T, W>(Y, 0), dims);
    const Array<W> sum = sumAlong<W, W>(apply<ql_mul_t>(dX, dY, dims), 0);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    return detail::castTo<Result<T>, W>(apply<ql_div_t>(sum, valueArray<W>(odims, count), odims));
}

// Pearson's coefficient of all elements: sum(dx dy) / (sqrt(sum dx^2)
// sqrt(sum dy^2)), the deviations taken from the means of all elements.
template <typename T>
double correlation(const Array<T> &X, const Array<T> &Y) {
    using W = Work<T>;
    const ql::dim4 &dims = X.dims();
    requireElements(X.elements(), 2);
    const W meanX = fromHost<W>(meanAll<T, W>(X));
    const W meanY = fromHost<W>(meanAll<T, W>(Y));
    const Array<W> dX = apply<ql_sub_t>(detail::castTo<W, T>(X), constant<W>(dims, meanX), dims);
    const Array<W> dY = apply<ql_sub_t>(detail::castTo<W, T>(Y), constant<W>(dims, meanY), dims);
    const W sxx = sumAll<W, W>(apply<ql_mul_t>(dX, dX, dims));
    const W syy = sumAll<W, W>(apply<ql_mul_t>(dY, dY, dims));
    const W sxy = sumAll<W, W>(apply<ql_mul_t>(dX, dY, dims));
    const W r = sxy / (std::sqrt(sxx) * std::sqrt(syy));
    return static_cast<double>(static_cast<Result<T>>(r));
}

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
            return makeHandle(covariance(asArray<T>(X), asArray<T>(Y), isbiased));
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
            return correlation(asArray<T>(X), asArray<T>(Y));
        });
    });
}
