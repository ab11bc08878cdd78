// The mean, variance and standard deviation entry points, plain and
// weighted, along a dimension and over the whole array: the argument checks
// and the dispatch to the backend statistics.
#include <ql/statistics.h>

#include "statistics_frame.hpp"

using namespace stats;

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

namespace {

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

// The weights of a statistic of arr, in the type the statistic computes in.
template <typename Ti>
detail::Array<Weight<Ti>> weightsFor(const detail::Array<Ti> &, const ql_array weights) {
    return castArray<Weight<Ti>>(weights);
}

}  // namespace

ql_err ql_mean(ql_array *out, const ql_array in, const dim_t dim) {
    return statisticAlong<AllTypes>(out, in, dim, 2, noChecks, [](const auto &arr, int d) {
        return detail::stats::mean(arr, d);
    });
}

ql_err ql_mean_weighted(ql_array *out, const ql_array in, const ql_array weights, const dim_t dim) {
    return statisticAlong<AllTypes>(
        out, in, dim, 3, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 2); },
        [&](const auto &arr, int d) {
            return detail::stats::meanWeighted(arr, weightsFor(arr, weights), d);
        });
}

ql_err ql_mean_all(double *real, double *imag, const ql_array in) {
    return statisticAll<AllTypes>(real, imag, in, noChecks,
                                  [](const auto &arr) { return detail::stats::meanAll(arr); });
}

ql_err ql_mean_all_weighted(double *real, double *imag, const ql_array in, const ql_array weights) {
    return statisticAll<AllTypes>(
        real, imag, in, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 3); },
        [&](const auto &arr) {
            return detail::stats::meanAllWeighted(arr, weightsFor(arr, weights));
        });
}

ql_err ql_var(ql_array *out, const ql_array in, const bool isbiased, const dim_t dim) {
    return statisticAlong<AllTypes>(out, in, dim, 3, noChecks, [&](const auto &arr, int d) {
        return detail::stats::variance(arr, isbiased, d);
    });
}

ql_err ql_var_all(double *real, double *imag, const ql_array in, const bool isbiased) {
    return statisticAll<AllTypes>(real, imag, in, noChecks, [&](const auto &arr) {
        return detail::stats::varianceAll(arr, isbiased);
    });
}

ql_err ql_var_weighted(ql_array *out, const ql_array in, const ql_array weights, const dim_t dim) {
    return statisticAlong<AllTypes>(
        out, in, dim, 3, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 2); },
        [&](const auto &arr, int d) {
            return detail::stats::varianceWeighted(arr, weightsFor(arr, weights), d);
        });
}

ql_err ql_var_all_weighted(double *real, double *imag, const ql_array in, const ql_array weights) {
    return statisticAll<AllTypes>(
        real, imag, in, [&](const common::ArrayInfo &info) { checkWeights(info, weights, 3); },
        [&](const auto &arr) {
            return detail::stats::varianceAllWeighted(arr, weightsFor(arr, weights));
        });
}

ql_err ql_stdev(ql_array *out, const ql_array in, const dim_t dim) {
    return statisticAlong<RealTypes>(out, in, dim, 2, noChecks, [](const auto &arr, int d) {
        return detail::stats::stdev(arr, d);
    });
}

ql_err ql_stdev_all(double *real, double *imag, const ql_array in) {
    return statisticAll<RealTypes>(real, imag, in, noChecks,
                                   [](const auto &arr) { return detail::stats::stdevAll(arr); });
}
