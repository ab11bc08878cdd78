// The covariance of two arrays of column observations and the correlation
// coefficient of two arrays, written once for both backends. Both take
// deviations from means first and only then sum products, so a large common
// offset does not cancel the digits that matter.
#include <array/statistics.hpp>

#include <array/statistics_parts.hpp>
#include <array/statistics_types.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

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

namespace {

// Floating data scaled by a power of two that brings their largest
// magnitude to [1/2, 1), as far as the type's range allows, and other data
// as they are. Scaling is exact, the coefficient does not depend on it, and
// at that scale no square of data near the top of the range overflows and
// none of data near its bottom underflows. Data whose largest magnitude is
// 0, infinite or NaN are left as they are.
template <typename T>
Array<T> scaledNearOne(const Array<T> &in) {
    if constexpr (!std::is_floating_point<T>::value) {
        return in;
    } else {
        constexpr int limit = std::numeric_limits<T>::max_exponent - 2;
        const T top = reduce_all<ql_max_t, T, T>(unaryOp<T, T, ql_abs_t>(in), false, 0);
        if (!std::isfinite(top) || top == 0) return in;
        int e = 0;
        std::frexp(static_cast<double>(top), &e);
        const T factor = static_cast<T>(std::ldexp(1.0, std::max(-limit, std::min(limit, -e))));
        return apply<ql_mul_t>(in, constant<T>(in.dims(), factor), in.dims());
    }
}

// The deviations of the elements of in from their mean, in W.
template <typename T>
Array<Work<T>> deviations(const Array<T> &in) {
    using W = Work<T>;
    const ql::dim4 &dims = in.dims();
    const W mean = fromHost<W>(meanOfAll<T, W>(in));
    return apply<ql_sub_t>(castTo<W, T>(in), constant<W>(dims, mean), dims);
}

// The coefficient of deviations dX, dY near a line, from the residuals of
// the least-squares line through them: r^2 = 1 - sum(e^2) / syy, e the
// residuals dy - (sxy / sxx) dx taken about their own mean (the rounded means
// leave the line an intercept of a rounding). On an exact line the residuals
// are roundings of the deviations, sum(e^2) / syy is of the order of eps^2
// and 1 - it rounds to 1 exactly, where sxy / sqrt(sxx syy) may fall a unit
// or two in the last place short. Off a line the two forms agree to the
// rounding of W while |r| is near 1; near 0 this one would lose half the
// digits, so it is asked only near a line.
template <typename W>
W nearLine(const Array<W> &dX, const Array<W> &dY, W sxx, W syy, W sxy) {
    const ql::dim4 &dims = dX.dims();
    const Array<W> fit = apply<ql_mul_t>(dX, constant<W>(dims, sxy / sxx), dims);
    const Array<W> e = deviations(apply<ql_sub_t>(dY, fit, dims));
    const W residue = sumAll<W, W>(apply<ql_mul_t>(e, e, dims)) / syy;
    return std::copysign(std::sqrt(std::max(W(0), W(1) - residue)), sxy);
}

}  // namespace

// sum(dx dy) / (sqrt(sum dx^2) sqrt(sum dy^2)), the deviations taken from the
// means of all elements of each input scaled near 1 (scaledNearOne). Within
// sqrt(eps) of 1 or -1, where the rounding of the sums is all that can part
// a line from +-1, the coefficient is taken again from the residuals of the
// line (nearLine), which gives an exact line exactly 1 or -1 and never a
// value past them; a NaN stays NaN. The band is far wider than the rounding
// of the sums of any count, and ordinary data never reach it.
template <typename T>
double correlation(const Array<T> &X, const Array<T> &Y) {
    using W = Work<T>;
    const ql::dim4 &dims = X.dims();
    requireElements(X.elements(), 2);
    const Array<W> dX = deviations(scaledNearOne(X));
    const Array<W> dY = deviations(scaledNearOne(Y));
    const W sxx = sumAll<W, W>(apply<ql_mul_t>(dX, dX, dims));
    const W syy = sumAll<W, W>(apply<ql_mul_t>(dY, dY, dims));
    const W sxy = sumAll<W, W>(apply<ql_mul_t>(dX, dY, dims));
    const W r = sxy / (std::sqrt(sxx) * std::sqrt(syy));
    static const W band = std::sqrt(std::numeric_limits<W>::epsilon());
    const W kept = std::fabs(r) >= W(1) - band ? nearLine(dX, dY, sxx, syy, sxy) : r;
    return static_cast<double>(static_cast<Result<T>>(kept));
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
