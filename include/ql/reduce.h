/* Reductions of the function interface: sum, product, minimum, maximum,
   all-true, any-true and count of non-zero elements, along one dimension or
   over the whole array.

   Along a dimension (dim 0 to 3) the result is a new array of the input's
   extents with 1 along dim; the caller owns it. A dim at or beyond the
   input's last extent other than 1 reduces an extent of 1, so the result
   still has the operation's type (counts, flags, the wider sum type).
   Result types: sums and products of u8 and u16 are u32, of s16 s32, of b8
   the count of non-zero elements (u32); minimum and maximum keep the type;
   all-true and any-true give b8; count gives u32. Integer sums and products
   wrap in their result type.

   Over the whole array the result is written through real (and, for complex
   results, imag, which may be null for real results) as doubles. An empty
   array gives the operation's identity (sum 0, product 1, count 0, any-true
   0, all-true 1); its minimum and maximum are refused (203).

   Minimum and maximum compare complex values by magnitude and leave NaN
   elements out (a complex element is NaN when either part is); they give
   one of the elements, b8 ones as truth values (1 when not 0), and NaN
   (complex: NaN + 0i) where every element is NaN. The _nan
   forms, along a dimension and over the whole array, count NaN elements of
   floating and complex arrays as nanval (a complex one as (nanval, 0)).
   Arrays of 2^31 elements or more are refused (203). */
#ifndef QL_REDUCE_H
#define QL_REDUCE_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The sum of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), in the wider sum type of the
   type rules above. */
QL_API ql_err ql_sum(ql_array *out, const ql_array in, const int dim);
/* The sum of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), NaN elements counted as
   nanval. */
QL_API ql_err ql_sum_nan(ql_array *out, const ql_array in, const int dim, const double nanval);
/* The product of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), in the wider type of the
   type rules above. */
QL_API ql_err ql_product(ql_array *out, const ql_array in, const int dim);
/* The product of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), NaN elements counted as
   nanval. */
QL_API ql_err ql_product_nan(ql_array *out, const ql_array in, const int dim, const double nanval);
/* The minimum of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), in in's type, NaN left
   out; no elements along dim (while the result has some) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_min(ql_array *out, const ql_array in, const int dim);
/* The maximum of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), in in's type, NaN left
   out; no elements along dim (while the result has some) give QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_max(ql_array *out, const ql_array in, const int dim);
/* 1 where every element is non-zero of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), as
   b8. */
QL_API ql_err ql_all_true(ql_array *out, const ql_array in, const int dim);
/* 1 where any element is non-zero of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), as b8. */
QL_API ql_err ql_any_true(ql_array *out, const ql_array in, const int dim);
/* The number of non-zero elements of in along dim (0 to 3, else QL_ERR_INVALID_ARGUMENT), as
   u32. */
QL_API ql_err ql_count(ql_array *out, const ql_array in, const int dim);

/* The sum of all elements of in through real (and imag for complex results, where a null imag
   gives QL_ERR_INVALID_ARGUMENT); a null real gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_sum_all(double *real, double *imag, const ql_array in);
/* The sum of all elements of in through real (and imag for complex results, where a null imag
   gives QL_ERR_INVALID_ARGUMENT), NaN elements counted as nanval; a null real gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_sum_nan_all(double *real, double *imag, const ql_array in, const double nanval);
/* The product of all elements of in through real (and imag for complex results, where a null
   imag gives QL_ERR_INVALID_ARGUMENT); a null real gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_product_all(double *real, double *imag, const ql_array in);
/* The product of all elements of in through real (and imag for complex results, where a null
   imag gives QL_ERR_INVALID_ARGUMENT), NaN elements counted as nanval; a null real gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_product_nan_all(double *real, double *imag, const ql_array in,
                                 const double nanval);
/* The minimum of all elements of in through real (and imag for complex results, where a null
   imag gives QL_ERR_INVALID_ARGUMENT), NaN left out; an empty in gives QL_ERR_INVALID_SIZE; a
   null real gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_min_all(double *real, double *imag, const ql_array in);
/* The maximum of all elements of in through real (and imag for complex results, where a null
   imag gives QL_ERR_INVALID_ARGUMENT), NaN left out; an empty in gives QL_ERR_INVALID_SIZE; a
   null real gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_max_all(double *real, double *imag, const ql_array in);
/* 1 when every element is non-zero, else 0, of all elements of in through real (and imag for
   complex results, where a null imag gives QL_ERR_INVALID_ARGUMENT); a null real gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_all_true_all(double *real, double *imag, const ql_array in);
/* 1 when any element is non-zero, else 0, of all elements of in through real (and imag for
   complex results, where a null imag gives QL_ERR_INVALID_ARGUMENT); a null real gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_any_true_all(double *real, double *imag, const ql_array in);
/* The number of non-zero elements of all elements of in through real (and imag for complex
   results, where a null imag gives QL_ERR_INVALID_ARGUMENT); a null real gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_count_all(double *real, double *imag, const ql_array in);

#ifdef __cplusplus
}
#endif

#endif
