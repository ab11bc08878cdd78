// The statistics of both backends: means, variances and standard deviations
// (plain and weighted, along a dimension and over the whole array), the
// median, the covariance and the correlation coefficient. Each is composed
// of sum reductions (the median of a selection in every line) and pending
// element-wise nodes; along a dimension the final division (and square root) stays pending in
// the result. Written once (entries/array/statistics.cpp, median.cpp,
// correlation.cpp); the interface checks the arguments and dispatches.
#pragma once

#include <contract.hpp>
#include <reduce_complex.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <type_traits>

namespace QL_BACKEND {
namespace stats {

template <typename T>
constexpr bool isComplex() {
    return common::isComplexType<T>();
}

// One input of the correlation coefficient's four sums as the pass over it
// reads it: its deviation at position j is ((values[j] factor) - first) -
// mean, each operation rounded in W (factor, first and mean 1 x 1 arrays).
template <typename W>
struct CorrelationColumn {
    Array<W> values, factor, first, mean;
};

template <typename T>
constexpr bool isNarrowInteger() {
    return std::is_same<T, char>::value || std::is_same<T, unsigned char>::value ||
           std::is_same<T, short>::value || std::is_same<T, unsigned short>::value ||
           std::is_same<T, int>::value || std::is_same<T, unsigned>::value;
}

// The element type of a statistic of Ti: f32 for b8, the 8- to 32-bit
// integers and f32; f64 for f64, s64 and u64; the complex types keep theirs.
template <typename Ti>
using Result = std::conditional_t<isComplex<Ti>() || std::is_same<Ti, float>::value, Ti,
                                  std::conditional_t<isNarrowInteger<Ti>(), float, double>>;

// The type the statistic of Ti is computed in: the result type, except that
// the narrow integers sum in double, where f32 would lose integers beyond
// 2^24; the result is rounded to f32 at the end.
template <typename Ti>
using Work = std::conditional_t<isNarrowInteger<Ti>(), double, Result<Ti>>;

// The real type of T's parts (T itself for a real type).
template <typename T>
using Real =
    std::conditional_t<isComplex<T>(),
                       std::conditional_t<std::is_same<T, cdouble>::value, double, float>, T>;

// The element type of the weights of a weighted statistic of Ti.
template <typename Ti>
using Weight = Real<Work<Ti>>;

// f64 medians are f64, every other accepted type gives f32.
template <typename T>
using MedianResult = std::conditional_t<std::is_same<T, double>::value, double, float>;

// A whole-array value on the host, as its two parts.
struct HostValue {
    double re = 0, im = 0;
};

// Along dim (0 to 3): a new array of in's extents with 1 along dim (empty
// when that has no elements); a line without elements throws DimensionError
// for argument 1. The weighted forms take weights of in's extents and refuse
// (ArgumentError for argument 2) a line whose weights sum to 0.
template <typename Ti>
Array<Result<Ti>> mean(const Array<Ti> &in, int dim);
template <typename Ti>
Array<Result<Ti>> meanWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim);
// Divided by N (isbiased) or N - 1.
template <typename Ti>
Array<Result<Ti>> variance(const Array<Ti> &in, bool isbiased, int dim);
template <typename Ti>
Array<Result<Ti>> varianceWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights, int dim);
// The square root of the biased variance (real types only).
template <typename Ti>
Array<Result<Ti>> stdev(const Array<Ti> &in, int dim);

// Over all elements, rounded to Result<Ti>: fewer than one element throws
// DimensionError for argument 2; weights summing to 0 throw ArgumentError
// for argument 3.
template <typename Ti>
HostValue meanAll(const Array<Ti> &in);
template <typename Ti>
HostValue meanAllWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights);
template <typename Ti>
HostValue varianceAll(const Array<Ti> &in, bool isbiased);
template <typename Ti>
HostValue varianceAllWeighted(const Array<Ti> &in, const Array<Weight<Ti>> &weights);
template <typename Ti>
HostValue stdevAll(const Array<Ti> &in);

// The median along dim and of all elements: the middle position (odd
// counts) or the mean of the two middle positions (even counts) of the
// ascending sort's order, found by selection (median_select.hpp). NaN
// elements are ordered as the sort orders them, after every number. Types:
// QL_MEDIAN_TYPES.
template <typename T>
Array<MedianResult<T>> median(const Array<T> &in, int dim);
template <typename T>
double medianAll(const Array<T> &in);

// Column j of the covariance: the sum over the rows of the products of the
// deviations of X and Y (of equal extents, at most two dimensions) from their
// column j means, over N or N - 1. Types: QL_COV_TYPES.
template <typename T>
Array<Result<T>> covariance(const Array<T> &X, const Array<T> &Y, bool isbiased);

// Pearson's coefficient of all elements of X and Y (of equal extents).
// Types: QL_CORRCOEF_TYPES.
template <typename T>
double correlation(const Array<T> &X, const Array<T> &Y);

}  // namespace stats
}  // namespace QL_BACKEND
