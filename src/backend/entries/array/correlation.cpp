// The covariance of two arrays of column observations and the correlation
// coefficient of two arrays, written once for both backends. Both take
// deviations from means first and only then sum products, so a large common
// offset does not cancel the digits that matter.
#include <array/statistics.hpp>

#include <array/statistics_parts.hpp>
#include <array/statistics_types.hpp>

namespace QL_BACKEND {
namespace stats {

template <typename T>
Array<Result<T>> covariance(const Array<T> &X, const Array<T> &Y, bool isbiased) {
    using W = Work<T>;
    const ql::dim4 &dims = X.dims();
    const ql::dim4 odims = reducedDims(dims, 0);
    if (odims.elements() == 0) return emptyArray<Result<T>>(odims);
    const dim_t n = dims[0];
    requireElements(n, 1);
    const Array<W> dX = apply<ql_sub_t>(castTo<W, T>(X), meanAlong<T, W>(X, 0), dims);
    const Array<W> dY = apply<ql_sub_t>(castTo<W, T>(Y), meanAlong<T, W>(Y, 0), dims);
    const Array<W> sum = sumAlong<W, W>(apply<ql_mul_t>(dX, dY, dims), 0);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    return castTo<Result<T>, W>(apply<ql_div_t>(sum, valueArray<W>(odims, count), odims));
}

// sum(dx dy) / (sqrt(sum dx^2) sqrt(sum dy^2)), the deviations taken from the
// means of all elements.
template <typename T>
double correlation(const Array<T> &X, const Array<T> &Y) {
    using W = Work<T>;
    const ql::dim4 &dims = X.dims();
    requireElements(X.elements(), 2);
    const W meanX = fromHost<W>(meanOfAll<T, W>(X));
    const W meanY = fromHost<W>(meanOfAll<T, W>(Y));
    const Array<W> dX = apply<ql_sub_t>(castTo<W, T>(X), constant<W>(dims, meanX), dims);
    const Array<W> dY = apply<ql_sub_t>(castTo<W, T>(Y), constant<W>(dims, meanY), dims);
    const W sxx = sumAll<W, W>(apply<ql_mul_t>(dX, dX, dims));
    const W syy = sumAll<W, W>(apply<ql_mul_t>(dY, dY, dims));
    const W sxy = sumAll<W, W>(apply<ql_mul_t>(dX, dY, dims));
    const W r = sxy / (std::sqrt(sxx) * std::sqrt(syy));
    return static_cast<double>(static_cast<Result<T>>(r));
}

#define QL_INSTANTIATE_COVARIANCE(D)                                       \
    template Array<Result<TypeOf<D>>> covariance(const Array<TypeOf<D>> &, \
                                                 const Array<TypeOf<D>> &, bool);
QL_COV_TYPES(QL_INSTANTIATE_COVARIANCE)
#undef QL_INSTANTIATE_COVARIANCE

#define QL_INSTANTIATE_CORRELATION(D) \
    template double correlation(const Array<TypeOf<D>> &, const Array<TypeOf<D>> &);
QL_CORRCOEF_TYPES(QL_INSTANTIATE_CORRELATION)
#undef QL_INSTANTIATE_CORRELATION

}  // namespace stats
}  // namespace QL_BACKEND
