// The covariance of two arrays of column observations and the correlation
// coefficient of two arrays, written once for both backends. Both take
// deviations from means first and only then sum products, so a large common
// offset does not cancel the digits that matter.
#include <array/statistics.hpp>

#include <array/statistics_parts.hpp>
#include <array/select.hpp>
#include <array/statistics_types.hpp>
#include <reduce_pending.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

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

// The statistic's pieces are kept on the device as 1 x 1 arrays (and the
// elements as columns, n x 1), read on the host once, at the end.
const ql::dim4 kOne(1, 1, 1, 1);

template <typename W>
Array<W> scalar(W value) {
    return constant<W>(kOne, value);
}

// The sums of columns of W of one length, each a 1 x 1 array on the
// device, taken in one pass where the backend can (sumsAlong), so that the
// inputs the columns share are read once.
template <typename W>
std::vector<Array<W>> sums(const std::vector<Array<W>> &columns) {
    return sumsAlong<W>(columns, 0);
}

template <typename W>
Array<W> evaluated(Array<W> a) {
    a.eval();
    return a;
}

// The power of two that brings the largest magnitude of the floating column
// in to [1/2, 1), as far as the type's range allows: 2^-(floor(log2 top) +
// 1), with a top of 0 or beyond the range held at the range's end (such data
// give NaN anyway). An exact power of two, so scaling by it is exact and the
// coefficient does not depend on it, and at that scale no square of data
// near the top of the range overflows and none of data near its bottom
// underflows.
template <typename W>
Array<W> nearOneFactor(const Array<W> &in) {
    constexpr W limit = W(std::numeric_limits<W>::max_exponent - 2);
    const Array<W> top = reduce<ql_max_t, W, W>(unaryOp<W, W, ql_abs_t>(in), 0, false, 0);
    const Array<W> e = apply<ql_add_t>(unaryOp<W, W, ql_floor_t>(unaryOp<W, W, ql_log2_t>(top)),
                                       scalar<W>(1), kOne);
    const Array<W> held =
        apply<ql_max_t>(apply<ql_min_t>(e, scalar<W>(limit), kOne), scalar<W>(-limit), kOne);
    return evaluated(
        apply<ql_pow_t>(scalar<W>(2), apply<ql_sub_t>(scalar<W>(0), held, kOne), kOne));
}

// One input as the coefficient reads it: its elements as a column (scaled
// near 1 for floating data, nearOneFactor) less its first element, and a
// few of them spread over it (samples, the same way), as pending
// expressions. Differences from the first element are exact where the data
// lie within a factor 2 of it, so data of a large offset and a small spread
// (1.7e15 + i) keep every digit, and a constant input gives differences of
// exactly 0.
template <typename W>
struct FromFirst {
    Array<W> all, samples;
    // The pieces of all: (column factor) - first, factor 1 for integers.
    Array<W> column, factor, first;
};

template <typename T>
FromFirst<Work<T>> fromFirst(const Array<T> &in) {
    using W = Work<T>;
    const Array<T> col = asColumn(in);
    const dim_t n = col.elements();
    const double step = static_cast<double>(std::max<dim_t>(1, (n - 1) / 4));
    const Array<W> column = castTo<W, T>(col);
    Array<W> x = column, factor = scalar<W>(1);
    Array<W> first = castTo<W, T>(subArray<T>(col, {ql_seq{0, 0, 1}}, false));
    Array<W> samples =
        castTo<W, T>(subArray<T>(col, {ql_seq{0, static_cast<double>(n - 1), step}}, false));
    if constexpr (std::is_floating_point<T>::value) {
        factor = nearOneFactor(x);
        x = apply<ql_mul_t>(x, factor, x.dims());
        first = apply<ql_mul_t>(first, factor, kOne);
        samples = apply<ql_mul_t>(samples, factor, samples.dims());
    }
    first.eval();
    return {apply<ql_sub_t>(x, first, x.dims()), apply<ql_sub_t>(samples, first, samples.dims()),
            column, factor, first};
}

// a - m for a 1 x 1 m, broadcast.
template <typename W>
Array<W> less(const Array<W> &a, const Array<W> &m) {
    return apply<ql_sub_t>(a, m, a.dims());
}

}  // namespace

// sum(dx dy) / (sqrt(sum dx^2) sqrt(sum dy^2)), the deviations dx, dy taken
// from each input's first element and then from the mean of those
// differences (fromFirst), every piece on the device and only the result
// read. Within sqrt(eps) of 1 or -1, where the rounding of the sums is all
// that can part a line from +-1, the coefficient is taken from the residuals
// of the line instead: r^2 = 1 - rss / syy, rss = see - sxe^2 / sxx the sum
// of the squared residuals of the least-squares line, from e = dy - b dx for
// a slope b of a few elements spread over the data (their least-squares
// slope through the mean) and sxe = sxy - b sxx. The sum of e^2 is taken
// with the others, whatever the data, in the one pass over x and y that
// takes sxx, syy and sxy, so data near a line cost what other data cost and
// no host read decides it; on an exact line e is a rounding of the data,
// rss / syy of the order of eps^2 (so it is for any b near the slope), and
// 1 - it rounds to 1. The residuals are used where b fits at
// least as well as no slope (see <= syy), else the first form; the
// coefficient never lies past 1 or -1, and a NaN stays NaN.
template <typename T>
double correlation(const Array<T> &X, const Array<T> &Y) {
    using W = Work<T>;
    using R = Result<T>;
    requireElements(X.elements(), 2);
    const FromFirst<W> x = fromFirst(X), y = fromFirst(Y);
    const double n = static_cast<double>(X.elements());
    const std::vector<Array<W>> means = sums<W>({x.all, y.all});
    const Array<W> mx = evaluated(dividedBy(means[0], n));
    const Array<W> my = evaluated(dividedBy(means[1], n));
    const Array<W> dX = less(x.all, mx), dY = less(y.all, my);
    const Array<W> sX = less(x.samples, mx), sY = less(y.samples, my);
    const ql::dim4 &sdims = sX.dims();
    const std::vector<Array<W>> sampleSums =
        sums<W>({apply<ql_mul_t>(sX, sY, sdims), apply<ql_mul_t>(sX, sX, sdims)});
    const Array<W> slope = evaluated(apply<ql_div_t>(sampleSums[0], sampleSums[1], kOne));
    // The four sums in one pass over x and y: the backend's own where it
    // has one, else the sums of the pending products together.
    std::vector<Array<W>> four;
    // The pass reads x less its first element as all does (for integers
    // times a factor of 1, which changes nothing).
    const CorrelationColumn<W> cx{x.column, x.factor, x.first, mx};
    const CorrelationColumn<W> cy{y.column, y.factor, y.first, my};
    if (!kernel::correlationSums<W>(four, cx, cy, slope)) {
        const ql::dim4 &dims = dX.dims();
        const Array<W> e = apply<ql_sub_t>(dY, apply<ql_mul_t>(dX, slope, dims), dims);
        four = sums<W>({apply<ql_mul_t>(dX, dX, dims), apply<ql_mul_t>(dY, dY, dims),
                        apply<ql_mul_t>(dX, dY, dims), apply<ql_mul_t>(e, e, dims)});
    }
    const Array<W> &sxx = four[0], &syy = four[1], &sxy = four[2], &see = four[3];
    const Array<W> plain = evaluated(apply<ql_div_t>(
        sxy, apply<ql_mul_t>(unaryOp<W, W, ql_sqrt_t>(sxx), unaryOp<W, W, ql_sqrt_t>(syy), kOne),
        kOne));
    const Array<W> sxe = apply<ql_sub_t>(sxy, apply<ql_mul_t>(slope, sxx, kOne), kOne);
    const Array<W> rss = apply<ql_max_t>(
        apply<ql_sub_t>(see, apply<ql_mul_t>(sxe, apply<ql_div_t>(sxe, sxx, kOne), kOne), kOne),
        scalar<W>(0), kOne);
    const Array<W> fit = apply<ql_max_t>(
        apply<ql_sub_t>(scalar<W>(1), apply<ql_div_t>(rss, syy, kOne), kOne), scalar<W>(0), kOne);
    // sqrt(fit) with the sign of sxy (the sign node is 1 for a negative
    // operand, else 0).
    const Array<W> sign = apply<ql_sub_t>(
        scalar<W>(1), apply<ql_mul_t>(scalar<W>(2), unaryOp<W, W, ql_sign_t>(sxy), kOne), kOne);
    const Array<W> line = apply<ql_mul_t>(sign, unaryOp<W, W, ql_sqrt_t>(fit), kOne);
    static const W band = std::sqrt(std::numeric_limits<W>::epsilon());
    const Array<char> nearLine = binaryOp<char, char, ql_and_t>(
        binaryOp<char, W, ql_ge_t>(unaryOp<W, W, ql_abs_t>(plain), scalar<W>(W(1) - band), kOne),
        binaryOp<char, W, ql_le_t>(see, syy, kOne), kOne);
    Array<W> kept = emptyArray<W>(kOne);
    select<W>(kept, nearLine, line, plain);
    R value = 0;
    copyData(&value, castTo<R, W>(kept));
    return static_cast<double>(value);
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
