// The means, variances and standard deviations, plain and weighted, along a
// dimension and over the whole array, written once for both backends.
#include <array/statistics.hpp>

#include <array/statistics_parts.hpp>
#include <stats_deviations.hpp>
#include <tables/type_table.hpp>

#include <cmath>

namespace QL_BACKEND {
namespace stats {

namespace {

// Whether any element of sums is 0 (waits for the sums).
template <typename P>
bool anyZero(const Array<P> &sums) {
    const unsigned nonZero = reduce_all<ql_notzero_t, P, unsigned>(sums, false, 0);
    return static_cast<dim_t>(nonZero) != sums.elements();
}

// The variance along dim, divided by N (isbiased) or N - 1; with root its
// square root (real types only).
template <bool root, typename Ti>
Array<Result<Ti>> varianceDim(const Array<Ti> &in, bool isbiased, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    Array<P> variance = dividedDeviationsAlong(in, dim, count);
    if constexpr (root) variance = unaryOp<P, P, ql_sqrt_t>(variance);
    return castTo<Result<Ti>, W>(asWork<W>(variance));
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

// The whole-array variance of in about its mean, over count. The elements
// of an evaluated linear input are one line, whose variance along dimension
// 0 (the backend's one pass) forms the mean and the deviations in a single
// read; a view or a pending expression goes through its mean and then the
// sums of its pending squared deviations and of the deviations themselves
// (a copy first would cost as much). The mean is rounded to W at the
// scale of the data, and the sum behind it may have lost low places: the
// deviations' own sum s gives what that adds to the squares, |s|^2 / n.
template <bool root, typename Ti>
HostValue varianceOfAll(const Array<Ti> &in, bool isbiased) {
    using W = Work<Ti>;
    using P = Real<W>;
    const dim_t n = in.elements();
    requireElements(n, 2);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    P variance;
    if (in.isEvaluated() && in.isLinear()) {
        copyData(&variance, dividedDeviationsAlong(asColumn(in), 0, count));
    } else {
        const Array<W> x = castTo<W, Ti>(in);
        const W mean = fromHost<W>(meanOfAll<Ti, W>(in));
        const Array<W> d = apply<ql_sub_t>(x, constant<W>(in.dims(), mean), in.dims());
        const P sum = sumAll<P, P>(squaredMagnitude(d));
        const HostValue shift = toHost(sumAll<W, W>(d));
        const double excess = (shift.re * shift.re + shift.im * shift.im) / static_cast<double>(n);
        const double squares = static_cast<double>(sum);
        variance =
            static_cast<P>(std::isfinite(squares) ? (squares - excess) / count : squares / count);
    }
    if constexpr (root) variance = std::sqrt(variance);
    return roundedTo<Result<Ti>>(HostValue{static_cast<double>(variance), 0});
}

// The weighted whole-array mean, or with variance the weighted variance
// about it; either divides by the sum of the weights.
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
    const Array<P> wq = apply<ql_mul_t>(squaredMagnitude(d), w, dims);
    const double sum = static_cast<double>(sumAll<P, P>(wq));
    return roundedTo<Result<Ti>>(HostValue{sum / weightSum, 0});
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

template <typename Ti>
Array<Result<Ti>> varianceWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim) {
    using W = Work<Ti>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    const WeightedAlong<Ti> data(in, weights, dim, 2);
    const Array<W> d = apply<ql_sub_t>(data.x, data.mean(dim), in.dims());
    return castTo<Result<Ti>, W>(asWork<W>(data.weightedMean(squaredMagnitude(d), data.w, dim)));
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
