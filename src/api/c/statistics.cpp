// The mean, variance and standard deviation entry points, plain and
// weighted, along a dimension and over the whole array. Each is composed of
// sum reductions and pending element-wise nodes: along a dimension the final
// division (and square root) stays pending in the result.
#include <ql/statistics.h>

#include "statistics.hpp"

using namespace stats;

void stats::requireElements(dim_t count, int argIndex) { QL_DIM_ASSERT(argIndex, count > 0); }

void stats::checkWeights(const common::ArrayInfo &input, const ql_array weights, int argIndex) {
    const common::ArrayInfo &winfo = getInfo(weights);
    const ql_dtype wType = winfo.getType();
    // clang-format off
    QL_ARG_ASSERT(argIndex, (wType==f32 || wType==f64));
    // clang-format on
    const ql::dim4 &wDims = winfo.dims();
    const ql::dim4 &inDims = input.dims();
    // clang-format off
    QL_DIM_ASSERT(argIndex, (wDims==inDims));
    // clang-format on
}

void stats::refuseZeroWeightSum(bool anyZero, int argIndex) {
    const bool weightSumIsNotZero = !anyZero;
    QL_ARG_ASSERT(argIndex, weightSumIsNotZero);
}

namespace {

// Whether any element of sums is 0 (waits for the sums).
template <typename P>
bool anyZero(const Array<P> &sums) {
    const unsigned nonZero = detail::reduce_all<ql_notzero_t, P, unsigned>(sums, false, 0);
    return static_cast<dim_t>(nonZero) != sums.elements();
}

template <typename Ti>
Array<Result<Ti>> meanDim(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return detail::emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    return detail::castTo<Result<Ti>, W>(meanAlong<Ti, W>(in, dim));
}

// The sum of squared deviations of in from its mean along dim, in the real
// working type.
template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsAlong(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    const ql::dim4 &idims = in.dims();
    const Array<W> x = detail::castTo<W, Ti>(in);
    const Array<W> d = apply<ql_sub_t>(x, meanAlong<Ti, W>(in, dim), idims);
    return sumAlong<Real<W>, Real<W>>(squaredMagnitude(d), dim);
}

// The variance along dim, divided by N (isbiased) or N - 1; with root its
// square root (real types only).
template <bool root, typename Ti>
Array<Result<Ti>> varianceDim(const Array<Ti> &in, bool isbiased, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return detail::emptyArray<Result<Ti>>(odims);
    const dim_t n = in.dims()[dim];
    requireElements(n, 1);
    const Array<P> sum = squaredDeviationsAlong(in, dim);
    const double count = static_cast<double>(isbiased ? n : n - 1);
    Array<P> variance = apply<ql_div_t>(sum, valueArray<P>(odims, count), odims);
    if constexpr (root) variance = detail::unaryOp<P, P, ql_sqrt_t>(variance);
    return detail::castTo<Result<Ti>, W>(asWork<W>(variance));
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

    WeightedAlong(const Array<Ti> &in, const ql_array weights, int dim, int weightsArg)
        : x(detail::castTo<W, Ti>(in)),
          w(castArray<P>(weights)),
          weightSums(sumAlong<P, P>(w, dim)) {
        refuseZeroWeightSum(anyZero(weightSums), weightsArg);
    }

    // sum(values * w) / sum(w) along dim, pending.
    template <typename T>
    Array<T> weightedMean(const Array<T> &values, const Array<T> &weightsAsT, int dim) const {
        const ql::dim4 odims = weightSums.dims();
        const Array<T> num = sumAlong<T, T>(apply<ql_mul_t>(values, weightsAsT, x.dims()), dim);
        return apply<ql_div_t>(num, detail::castTo<T, P>(weightSums), odims);
    }

    Array<W> mean(int dim) const { return weightedMean(x, detail::castTo<W, P>(w), dim); }
};

template <typename Ti>
Array<Result<Ti>> weightedMeanDim(const Array<Ti> &in, const ql_array weights, int dim) {
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return detail::emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    const WeightedAlong<Ti> data(in, weights, dim, 2);
    return detail::castTo<Result<Ti>, Work<Ti>>(data.mean(dim));
}

template <typename Ti>
Array<Result<Ti>> weightedVarianceDim(const Array<Ti> &in, const ql_array weights, int dim) {
    using W = Work<Ti>;
    const ql::dim4 odims = reducedDims(in.dims(), dim);
    if (odims.elements() == 0) return detail::emptyArray<Result<Ti>>(odims);
    requireElements(in.dims()[dim], 1);
    const WeightedAlong<Ti> data(in, weights, dim, 2);
    const Array<W> d = apply<ql_sub_t>(data.x, data.mean(dim), in.dims());
    return detail::castTo<Result<Ti>, W>(
        asWork<W>(data.weightedMean(squaredMagnitude(d), data.w, dim)));
}

// The whole-array variance of in about its mean, over count.
template <bool root, typename Ti>
HostValue varianceAll(const Array<Ti> &in, bool isbiased) {
    using W = Work<Ti>;
    using P = Real<W>;
    const dim_t n = in.elements();
    requireElements(n, 2);
    const Array<W> x = detail::castTo<W, Ti>(in);
    const W mean = fromHost<W>(meanAll<Ti, W>(in));
    const Array<W> d = apply<ql_sub_t>(x, constant<W>(in.dims(), mean), in.dims());
    const P sum = sumAll<P, P>(squaredMagnitude(d));
    const double count = static_cast<double>(isbiased ? n : n - 1);
    P variance = static_cast<P>(static_cast<double>(sum) / count);
    if constexpr (root) variance = std::sqrt(variance);
    return roundedTo<Result<Ti>>(HostValue{static_cast<double>(variance), 0});
}

// The weighted whole-array mean, or with variance the weighted variance
// about it; either divides by the sum of the weights.
template <typename Ti>
HostValue weightedAll(const Array<Ti> &in, const ql_array weights, bool variance) {
    using W = Work<Ti>;
    using P = Real<W>;
    requireElements(in.elements(), 2);
    const ql::dim4 &dims = in.dims();
    const Array<W> x = detail::castTo<W, Ti>(in);
    const Array<P> w = castArray<P>(weights);
    const double weightSum = static_cast<double>(sumAll<P, P>(w));
    refuseZeroWeightSum(weightSum == 0, 3);
    const Array<W> wx = apply<ql_mul_t>(x, detail::castTo<W, P>(w), dims);
    const HostValue mean = roundedTo<W>(dividedBy(toHost(sumAll<W, W>(wx)), weightSum));
    if (!variance) return roundedTo<Result<Ti>>(mean);
    const Array<W> d = apply<ql_sub_t>(x, constant<W>(dims, fromHost<W>(mean)), dims);
    const Array<P> wq = apply<ql_mul_t>(squaredMagnitude(d), w, dims);
    const double sum = static_cast<double>(sumAll<P, P>(wq));
    return roundedTo<Result<Ti>>(HostValue{sum / weightSum, 0});
}

template <typename Ti>
HostValue meanAllValue(const Array<Ti> &in) {
    requireElements(in.elements(), 2);
    return roundedTo<Result<Ti>>(meanAll<Ti, Work<Ti>>(in));
}

// No checks beyond the frame's.
const auto noChecks = [](const common::ArrayInfo &) {};

// The per-dimension entry frame: dim checked first (argument dimArg), then
// the input's device, check (the weights), the input's type among Accepted;
// make returns the result array.
template <typename Accepted, typename Check, typename Make>
ql_err statisticAlong(ql_array *out, const ql_array in, const dim_t dim, int dimArg, Check &&check,
                      Make &&make) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(dimArg, (dim>=0 && dim<=3));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        check(info);
        return dispatchType<Accepted>(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            return makeHandle(make(asArray<Ti>(in), static_cast<int>(dim)));
        });
    });
}

// The whole-array entry frame: compute gives the value for the input's type.
template <typename Accepted, typename Check, typename Compute>
ql_err statisticAll(double *real, double *imag, const ql_array in, Check &&check,
                    Compute &&compute) {
    return answerValue(real, [&] {
        const common::ArrayInfo &info = getInfo(in);
        check(info);
        dispatchType<Accepted>(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            writeValue<Result<Ti>>(real, imag, compute(asArray<Ti>(in)));
        });
    });
}

}  // namespace

ql_err ql_mean(ql_array *out, const ql_array in, const dim_t dim) {
    return statisticAlong<AllTypes>(out, in, dim, 2, noChecks,
                                    [](const auto &arr, int d) { return meanDim(arr, d); });
}

ql_err ql_mean_weighted(ql_array *out, const ql_array in, const ql_array weights, const dim_t dim) {
    return statisticAlong<AllTypes>(
        out, in, dim, 3, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 2); },
        [&](const auto &arr, int d) { return weightedMeanDim(arr, weights, d); });
}

ql_err ql_mean_all(double *real, double *imag, const ql_array in) {
    return statisticAll<AllTypes>(real, imag, in, noChecks,
                                  [](const auto &arr) { return meanAllValue(arr); });
}

ql_err ql_mean_all_weighted(double *real, double *imag, const ql_array in, const ql_array weights) {
    return statisticAll<AllTypes>(
        real, imag, in, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 3); },
        [&](const auto &arr) { return weightedAll(arr, weights, false); });
}

ql_err ql_var(ql_array *out, const ql_array in, const bool isbiased, const dim_t dim) {
    return statisticAlong<AllTypes>(out, in, dim, 3, noChecks, [&](const auto &arr, int d) {
        return varianceDim<false>(arr, isbiased, d);
    });
}

ql_err ql_var_all(double *real, double *imag, const ql_array in, const bool isbiased) {
    return statisticAll<AllTypes>(real, imag, in, noChecks, [&](const auto &arr) {
        return varianceAll<false>(arr, isbiased);
    });
}

ql_err ql_var_weighted(ql_array *out, const ql_array in, const ql_array weights, const dim_t dim) {
    return statisticAlong<AllTypes>(
        out, in, dim, 3, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 2); },
        [&](const auto &arr, int d) { return weightedVarianceDim(arr, weights, d); });
}

ql_err ql_var_all_weighted(double *real, double *imag, const ql_array in, const ql_array weights) {
    return statisticAll<AllTypes>(
        real, imag, in, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 3); },
        [&](const auto &arr) { return weightedAll(arr, weights, true); });
}

ql_err ql_stdev(ql_array *out, const ql_array in, const dim_t dim) {
    return statisticAlong<RealTypes>(out, in, dim, 2, noChecks, [](const auto &arr, int d) {
        return varianceDim<true>(arr, true, d);
    });
}

ql_err ql_stdev_all(double *real, double *imag, const ql_array in) {
    return statisticAll<RealTypes>(real, imag, in, noChecks,
                                   [](const auto &arr) { return varianceAll<true>(arr, true); });
}
