// The means, variances and standard deviations, plain and weighted, along a
// dimension and over the whole array, written once for both backends.
#include <array/statistics.hpp>

#include <array/statistics_parts.hpp>
#include <stats_deviations.hpp>
#include <tables/type_table.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace QL_BACKEND {
namespace stats {

namespace {

// Whether any element of sums is 0 (waits for the sums).
template <typename P>
bool anyZero(const Array<P> &sums) {
    const unsigned nonZero = reduce_all<ql_notzero_t, P, unsigned>(sums, false, 0);
    return static_cast<dim_t>(nonZero) != sums.elements();
}

// Whether the variances of Ti can overflow on the way: those of the
// floating and complex types, which are computed in their own type (the
// integers' in double cannot).
template <typename Ti>
constexpr bool mayOverflow() {
    return std::is_floating_point<Ti>::value || isComplex<Ti>();
}

// Whether every element of v is finite (waits for v): v - v is 0 for a
// finite element and NaN for an infinite or NaN one.
template <typename P>
bool allFinite(const Array<P> &v) {
    const Array<P> zeroWhereFinite = apply<ql_sub_t>(v, v, v.dims());
    return reduce_all<ql_notzero_t, P, unsigned>(zeroWhereFinite, false, 0) == 0u;
}

// Data of a floating or complex W whose squares, or sums on the way to the
// mean, overflow give an infinite or NaN variance where the exact one may
// be finite (and the standard deviation always is), or NaN where it is
// infinite. The same statistics of the data scaled by 2^-shift, which
// brings their largest part below 2^t (t a quarter of W's largest
// exponent), overflow nowhere, and scaling back by a power of two is exact
// up to the overflow of the result itself. The shift, for data whose
// largest part lies above 2^t; none for smaller, empty or non-finite data
// (then an infinite or NaN element is what made the statistic so).
template <typename W>
std::optional<int> overflowShift(const Array<W> &x) {
    using P = Real<W>;
    const auto largest = [](const Array<P> &part) {
        return static_cast<double>(reduce_all<ql_max_t, P, P>(unaryOp<P, P, ql_abs_t>(part)));
    };
    double top = 0;
    if constexpr (isComplex<W>()) {
        top = std::fmax(largest(unaryOp<P, W, ql_real_t>(x)), largest(unaryOp<P, W, ql_imag_t>(x)));
    } else {
        top = largest(x);
    }
    if (!std::isfinite(top) || top == 0) return std::nullopt;
    int exponent = 0;
    std::frexp(top, &exponent);
    const int t = std::numeric_limits<P>::max_exponent / 4;
    if (exponent <= t) return std::nullopt;
    return exponent - t;
}

// in in W, scaled by 2^-shift (exact: the scaled data stay normal).
template <typename Ti>
Array<Work<Ti>> scaledDown(const Array<Ti> &in, int shift) {
    using W = Work<Ti>;
    return apply<ql_mul_t>(castTo<W, Ti>(in), valueArray<W>(in.dims(), std::ldexp(1.0, -shift)),
                           in.dims());
}

// A variance v of data scaled by 2^-shift, or with root its square root,
// brought back to the scale of the data (infinite where it overflows).
template <bool root, typename P>
P scaledBack(P v, int shift) {
    return root ? std::ldexp(v, shift) : std::ldexp(v, 2 * shift);
}

// result (variances, or with root their square roots) with each infinite
// or NaN element taken from again, the variances of the data scaled by
// 2^-shift, brought back to the data's scale where they are finite.
template <bool root, typename P>
Array<P> withScaledBack(const Array<P> &result, const Array<P> &again, int shift) {
    std::vector<P> values(size_t(result.elements())), scaled(values.size());
    copyData(values.data(), result);
    copyData(scaled.data(), again);
    for (size_t i = 0; i < values.size(); i++) {
        if (std::isfinite(values[i]) || !std::isfinite(scaled[i])) continue;
        values[i] = scaledBack<root>(root ? std::sqrt(scaled[i]) : scaled[i], shift);
    }
    return arrayFromHostData<P>(result.dims(), values.data());
}

// The variance along dim, divided by N (isbiased) or N - 1; with root its
// square root (real types only). Lines whose variance comes out infinite
// or NaN are taken again from the data scaled down (overflowShift), which
// ends in their exact value or, for a variance beyond the type, infinity.
template <bool root, typename Ti>
Array<Result<Ti>> varianceDim(const Array<Ti> &in, bool isbiased, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    const Array<P> variance = dividedDeviationsAlong(in, dim, count);
    Array<P> result = root ? unaryOp<P, P, ql_sqrt_t>(variance) : variance;
    if constexpr (mayOverflow<Ti>()) {
        variance.eval();
        std::optional<int> shift;
        if (!allFinite(variance)) shift = overflowShift(castTo<W, Ti>(in));
        if (shift)
            result = withScaledBack<root>(
                result, dividedDeviationsAlong(scaledDown(in, *shift), dim, count), *shift);
    }
    return castTo<Result<Ti>, W>(asWork<W>(result));
}

// The input and weights of a weighted statistic in the working type, and the
// sums of the weights along dim (refused when any is 0).
template <typename Ti>
struct WeightedAlong {
    using W = Work<Ti>;
    using P = Real<W>;
    Array<W> x;
    Array<P> w;
    Array<P> weightSums;

    WeightedAlong(const Array<Ti> &in, const Array<P> &weights, int dim, int weightsArg)
        : x(castTo<W, Ti>(in)), w(weights), weightSums(sumAlong<P, P>(w, dim)) {
        refuseZeroWeightSum(anyZero(weightSums), weightsArg);
    }

    // sum(values * w) / sum(w) along dim, pending.
    template <typename T>
    Array<T> weightedMean(const Array<T> &values, const Array<T> &weightsAsT, int dim) const {
        const ql::dim4 odims = weightSums.dims();
        const Array<T> num = sumAlong<T, T>(apply<ql_mul_t>(values, weightsAsT, x.dims()), dim);
        return apply<ql_div_t>(num, castTo<T, P>(weightSums), odims);
    }

    Array<W> mean(int dim) const { return weightedMean(x, castTo<W, P>(w), dim); }
};

// A sum of squared deviations, on the host, less what the rounding of the
// mean they are taken about adds to it: |s|^2 / n for the deviations' own
// sum s (of w d for weighted ones) and n their count (the weights' sum). A
// sum that is infinite or NaN, or an excess that is, leaves the sum as it is.
double lessRoundingExcess(double squares, const HostValue &s, double n) {
    const double excess = (s.re * s.re + s.im * s.im) / n;
    return std::isfinite(squares) && std::isfinite(excess) ? squares - excess : squares;
}

// The sum of squared deviations of all n elements of in about their mean,
// over count, in the real working type P. The elements
// of an evaluated linear input are one line, whose variance along dimension
// 0 (the backend's one pass) forms the mean and the deviations in a single
// read; a view or a pending expression goes through its mean and then the
// sums of its pending squared deviations and of the deviations themselves
// (a copy first would cost as much). The mean is rounded to W at the
// scale of the data, and the sum behind it may have lost low places: the
// deviations' own sum s gives what that adds to the squares, |s|^2 / n.
template <typename P, typename Ti>
P sumOfSquaresOverCount(const Array<Ti> &in, dim_t n, double count) {
    using W = Work<Ti>;
    P variance;
    if (in.isEvaluated() && in.isLinear()) {
        copyData(&variance, dividedDeviationsAlong(asColumn(in), 0, count));
    } else {
        const Array<W> x = castTo<W, Ti>(in);
        const W mean = fromHost<W>(meanOfAll<Ti, W>(in));
        const Array<W> d = apply<ql_sub_t>(x, constant<W>(in.dims(), mean), in.dims());
        const P sum = sumAll<P, P>(squaredMagnitude(d));
        const HostValue shift = toHost(sumAll<W, W>(d));
        variance = static_cast<P>(
            lessRoundingExcess(static_cast<double>(sum), shift, static_cast<double>(n)) / count);
    }
    return variance;
}

// The whole-array variance over N (isbiased) or N - 1, or with root the
// standard deviation. An infinite or NaN result is taken again from the
// data scaled down (overflowShift), as along a dimension.
template <bool root, typename Ti>
HostValue varianceOfAll(const Array<Ti> &in, bool isbiased) {
    using W = Work<Ti>;
    using P = Real<W>;
    const dim_t n = in.elements();
    requireElements(n, 2);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    P variance = sumOfSquaresOverCount<P>(in, n, count);
    if constexpr (mayOverflow<Ti>()) {
        if (!std::isfinite(variance)) {
            if (const std::optional<int> shift = overflowShift(castTo<W, Ti>(in))) {
                const P again = sumOfSquaresOverCount<P>(scaledDown(in, *shift), n, count);
                if (std::isfinite(again)) {
                    const P v = root ? std::sqrt(again) : again;
                    return roundedTo<Result<Ti>>(
                        HostValue{static_cast<double>(scaledBack<root>(v, *shift)), 0});
                }
            }
        }
    }
    if constexpr (root) variance = std::sqrt(variance);
    return roundedTo<Result<Ti>>(HostValue{static_cast<double>(variance), 0});
}

// The weighted whole-array mean, or with variance the weighted variance
// about it; either divides by the sum of the weights. An infinite or NaN
// variance is taken again from the data scaled down, as for the plain ones.
template <typename Ti>
HostValue weightedAll(const Array<Ti> &in, const Array<Weight<Ti>> &w, bool variance) {
    using W = Work<Ti>;
    using P = Real<W>;
    requireElements(in.elements(), 2);
    const ql::dim4 &dims = in.dims();
    const Array<W> x = castTo<W, Ti>(in);
    const double weightSum = static_cast<double>(sumAll<P, P>(w));
    refuseZeroWeightSum(weightSum == 0, 3);
    const Array<W> wx = apply<ql_mul_t>(x, castTo<W, P>(w), dims);
    const HostValue mean = roundedTo<W>(dividedBy(toHost(sumAll<W, W>(wx)), weightSum));
    if (!variance) return roundedTo<Result<Ti>>(mean);
    const Array<W> d = apply<ql_sub_t>(x, constant<W>(dims, fromHost<W>(mean)), dims);
    d.eval();
    const Array<P> wq = apply<ql_mul_t>(squaredMagnitude(d), w, dims);
    const double sum = static_cast<double>(sumAll<P, P>(wq));
    const HostValue shift = toHost(sumAll<W, W>(apply<ql_mul_t>(d, castTo<W, P>(w), dims)));
    double v = lessRoundingExcess(sum, shift, weightSum) / weightSum;
    if constexpr (mayOverflow<Ti>()) {
        if (!std::isfinite(v)) {
            if (const std::optional<int> scale = overflowShift(x)) {
                const HostValue again = weightedAll(scaledDown(in, *scale), w, true);
                if (std::isfinite(again.re)) v = scaledBack<false>(again.re, *scale);
            }
        }
    }
    return roundedTo<Result<Ti>>(HostValue{v, 0});
}

}  // namespace

template <typename Ti>
Array<Result<Ti>> mean(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    return castTo<Result<Ti>, W>(meanAlong<Ti, W>(in, dim));
}

template <typename Ti>
Array<Result<Ti>> meanWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim) {
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    const WeightedAlong<Ti> data(in, weights, dim, 2);
    return castTo<Result<Ti>, Work<Ti>>(data.mean(dim));
}

template <typename Ti>
Array<Result<Ti>> variance(const Array<Ti> &in, bool isbiased, int dim) {
    return varianceDim<false>(in, isbiased, dim);
}

namespace {

// The weighted variances along dim of data, over the sums of the weights.
template <typename Ti>
Array<Weight<Ti>> weightedVariancesAlong(const WeightedAlong<Ti> &data, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 &dims = data.x.dims();
    const ql::dim4 odims = data.weightSums.dims();
    const Array<W> d = apply<ql_sub_t>(data.x, data.mean(dim), dims);
    d.eval();
    // The weighted mean is rounded at the scale of the data: the squares
    // are less what that adds, |sum(w d)|^2 / sum(w), as for a plain
    // variance, so that data far above their spread keep their last places.
    const Array<P> squares =
        sumAlong<P, P>(apply<ql_mul_t>(squaredMagnitude(d), data.w, dims), dim);
    const Array<P> excess = meanRoundingExcess(
        sumAlong<W, W>(apply<ql_mul_t>(d, castTo<W, P>(data.w), dims), dim), data.weightSums);
    return apply<ql_div_t>(stats::lessRoundingExcess(squares, excess), data.weightSums, odims);
}

}  // namespace

template <typename Ti>
Array<Result<Ti>> varianceWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    const WeightedAlong<Ti> data(in, weights, dim, 2);
    Array<P> variance = weightedVariancesAlong(data, dim);
    // Lines whose variance comes out infinite or NaN are taken again from
    // the data scaled down, as for the plain variances (the weights, by
    // which the variance is divided, stay as they are).
    if constexpr (mayOverflow<Ti>()) {
        variance.eval();
        std::optional<int> shift;
        if (!allFinite(variance)) shift = overflowShift(data.x);
        if (shift) {
            const WeightedAlong<W> scaled(scaledDown(in, *shift), weights, dim, 2);
            variance = withScaledBack<false>(variance, weightedVariancesAlong(scaled, dim), *shift);
        }
    }
    return castTo<Result<Ti>, W>(asWork<W>(variance));
}

template <typename Ti>
Array<Result<Ti>> stdev(const Array<Ti> &in, int dim) {
    return varianceDim<true>(in, true, dim);
}

template <typename Ti>
HostValue meanAll(const Array<Ti> &in) {
    requireElements(in.elements(), 2);
    return roundedTo<Result<Ti>>(meanOfAll<Ti, Work<Ti>>(in));
}

template <typename Ti>
HostValue meanAllWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights) {
    return weightedAll(in, weights, false);
}

template <typename Ti>
HostValue varianceAll(const Array<Ti> &in, bool isbiased) {
    return varianceOfAll<false>(in, isbiased);
}

template <typename Ti>
HostValue varianceAllWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights) {
    return weightedAll(in, weights, true);
}

template <typename Ti>
HostValue stdevAll(const Array<Ti> &in) {
    return varianceOfAll<true>(in, true);
}

// Every statistic for each of the twelve types (the interface offers the
// standard deviations for the real types only).
#define QL_INSTANTIATE_STATISTICS(D, ...)                                                      \
    template Array<Result<TypeOf<D>>> mean(const Array<TypeOf<D>> &, int);                     \
    template Array<Result<TypeOf<D>>> meanWeighted(const Array<TypeOf<D>> &,                   \
                                                   const Array<Weight<TypeOf<D>>> &, int);     \
    template Array<Result<TypeOf<D>>> variance(const Array<TypeOf<D>> &, bool, int);           \
    template Array<Result<TypeOf<D>>> varianceWeighted(const Array<TypeOf<D>> &,               \
                                                       const Array<Weight<TypeOf<D>>> &, int); \
    template Array<Result<TypeOf<D>>> stdev(const Array<TypeOf<D>> &, int);                    \
    template HostValue meanAll(const Array<TypeOf<D>> &);                                      \
    template HostValue meanAllWeighted(const Array<TypeOf<D>> &,                               \
                                       const Array<Weight<TypeOf<D>>> &);                      \
    template HostValue varianceAll(const Array<TypeOf<D>> &, bool);                            \
    template HostValue varianceAllWeighted(const Array<TypeOf<D>> &,                           \
                                           const Array<Weight<TypeOf<D>>> &);                  \
    template HostValue stdevAll(const Array<TypeOf<D>> &);
QL_TYPE_TABLE(QL_INSTANTIATE_STATISTICS)
#undef QL_INSTANTIATE_STATISTICS

}  // namespace stats
}  // namespace QL_BACKEND
