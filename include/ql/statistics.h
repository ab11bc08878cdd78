/* Statistics of the function interface: mean, weighted mean, variance,
   standard deviation, covariance, correlation and median, along one
   dimension or over the whole array.

   Working types: b8, u8, s16, u16, s32, u32 and f32 inputs give f32 results;
   f64, s64 and u64 give f64; c32 and c64 keep their type where complex
   input is accepted. Sums of the 8-, 16- and 32-bit integer types and of b8
   accumulate in f64 before the result is rounded to f32, so integers beyond
   2^24 are not lost on the way.

   Along a dimension (dim 0 to 3; anything else is 202) the result is a new
   array of the input's extents with 1 along dim, owned by the caller; its
   final division (and square root) is evaluated with whatever reads it.
   When that result has no elements it is returned empty; when it has
   elements but the input has none along dim, the call is refused (203).

   Over the whole array the value is written through real (and imag, for c32
   and c64 inputs of the functions that accept them; imag may be null
   otherwise and is then neither read nor written). An input without
   elements is refused (203). Nothing is written when an error is returned.

   Weights are f32 or f64 (else 202) of exactly the input's extents (else
   203); a weight sum of 0 (along any line, or in total) is refused (202)
   rather than divided by. The weighted forms divide by the sum of the
   weights.

   NaN elements propagate through means, variances, covariances and the
   correlation; the median orders them as the sort does (after every
   number) and uses whatever lands in the middle. */
#ifndef QL_STATISTICS_H
#define QL_STATISTICS_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The mean of in along dim; every element type. */
QL_API ql_err ql_mean(ql_array *out, const ql_array in, const dim_t dim);

/* The sum of in times weights along dim divided by the sum of the weights. */
QL_API ql_err ql_mean_weighted(ql_array *out, const ql_array in, const ql_array weights,
                               const dim_t dim);

/* The mean of all elements of in through real (and imag for c32 and c64 inputs); an empty in
   gives QL_ERR_INVALID_SIZE, a null real QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_mean_all(double *real, double *imag, const ql_array in);

/* The sum of in times weights over all elements divided by the sum of the weights, through real
   (and imag); weights of another type than f32 and f64 or with a sum of 0 give
   QL_ERR_INVALID_ARGUMENT, other extents than in's QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_mean_all_weighted(double *real, double *imag, const ql_array in,
                                   const ql_array weights);

/* The variance along dim: the sum of squared deviations from the mean
   divided by N (isbiased) or N - 1, N the extent along dim. Complex data sum
   the squared magnitude |d|^2: the real part carries the variance, the
   imaginary part is 0. N - 1 = 0 gives 0 / 0 (NaN). */
QL_API ql_err ql_var(ql_array *out, const ql_array in, const bool isbiased, const dim_t dim);

/* The variance of all elements of in (divided by N with isbiased, else N - 1) through real (and
   imag, which gets 0, for complex inputs); an empty in gives QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_var_all(double *real, double *imag, const ql_array in, const bool isbiased);

/* The weighted sum of squared deviations from the weighted mean divided by
   the sum of the weights. */
QL_API ql_err ql_var_weighted(ql_array *out, const ql_array in, const ql_array weights,
                              const dim_t dim);

/* The weighted variance of all elements of in (as ql_var_weighted) through real (and imag); the
   weight rules and errors of ql_mean_all_weighted. */
QL_API ql_err ql_var_all_weighted(double *real, double *imag, const ql_array in,
                                  const ql_array weights);

/* The square root of the population variance; real inputs only (c32 and
   c64: 204). ql_stdev_all never writes imag. */
QL_API ql_err ql_stdev(ql_array *out, const ql_array in, const dim_t dim);

/* The population standard deviation of all elements of a real in through real; c32 and c64 give
   QL_ERR_UNSUPPORTED_TYPE, an empty in QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_stdev_all(double *real, double *imag, const ql_array in);

/* The covariance of the columns of X and Y (at most two dimensions, the same
   extents and type; N rows of observations, M columns): a 1 x M array whose
   column j is the sum over the rows of (X[i,j] - mean of X's column j) *
   (Y[i,j] - mean of Y's column j), divided by N (isbiased) or N - 1. Types
   f32, f64, s32, u32, u8, s64, u64, s16, u16 (others: 204). */
QL_API ql_err ql_cov(ql_array *out, const ql_array X, const ql_array Y, const bool isbiased);

/* Pearson's correlation coefficient of all elements of X and Y (the same
   type and extents; complex: 204), through real; imag is never written. The
   deviations are taken from the first element and then from the mean of
   those differences, so a constant input (every element equal) has
   deviations of exactly 0 and gives 0 / 0 (NaN), and a large offset costs
   the deviations no digit where the elements lie within a factor 2 of the
   first (1.7e15 + i). The coefficient is kept within [-1, 1]: data on an
   exact line give exactly 1 or -1, never a rounding past or short of them;
   near a line it comes from the line's residuals, whose slope is estimated
   from the first element and those a quarter of the count apart: where
   all of those equal the mean, an exact line may fall a rounding short.
   s64 and u64 are computed in f64, so their elements past 2^53 are rounded
   first and may no longer lie on the line. */
QL_API ql_err ql_corrcoef(double *real, double *imag, const ql_array X, const ql_array Y);

/* The median along dim: the middle value, or the mean of the two middle
   values for an even count. Types f32, f64, s32, u32, u8, s16, u16 (others:
   204); f64 gives f64, the others f32. */
QL_API ql_err ql_median(ql_array *out, const ql_array in, const dim_t dim);

/* The median of all elements through real; imag is never written. */
QL_API ql_err ql_median_all(double *real, double *imag, const ql_array in);

#ifdef __cplusplus
}
#endif

#endif
