/* Arrays made from a shape and a rule: constants, the identity, index ramps
   and random numbers; arrays derived from one input by its diagonals, its
   triangles or its differences; the random seed. Every extent of a shape is
   at least 1, and ndims lies in 1..4. */
#ifndef QL_DATA_H
#define QL_DATA_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every element val, converted to type: floating types round, integer types
   truncate toward zero (u64 covers values up to below 2^64), saturating at
   the type's limits (NaN gives 0); b8 is 1 where val truncated toward zero
   is non-zero (NaN included) and 0 elsewhere, as ql_cast converts into b8;
   complex types take val as the real part. The array is lazy: a single
   scalar leaf that an element-wise expression folds into its fused kernel. */
QL_API ql_err ql_constant(ql_array *arr, const double val, const unsigned ndims,
                          const dim_t *const dims, const ql_dtype type);

/* Every element real + imag i, type c32 or c64. */
QL_API ql_err ql_constant_complex(ql_array *arr, const double real, const double imag,
                                  const unsigned ndims, const dim_t *const dims,
                                  const ql_dtype type);

/* Every element val, exactly, in an s64 or a u64 array. */

/* Every element val, exactly, in an s64 array of ndims (1 to 4) extents dims; an ndims outside 1
   to 4 or an extent below 1 gives QL_ERR_INVALID_SIZE, null dims QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_constant_long(ql_array *arr, const long long val, const unsigned ndims,
                               const dim_t *const dims);
/* Every element val, exactly, in a u64 array of ndims (1 to 4) extents dims; an ndims outside 1
   to 4 or an extent below 1 gives QL_ERR_INVALID_SIZE, null dims QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_constant_ulong(ql_array *arr, const unsigned long long val, const unsigned ndims,
                                const dim_t *const dims);

/* 1 where the row index equals the column index, 0 elsewhere, in every
   matrix of the batch (dimensions 2 and 3). */
QL_API ql_err ql_identity(ql_array *out, const unsigned ndims, const dim_t *const dims,
                          const ql_dtype type);

/* Every element its own index along seq_dim (a negative seq_dim counts as 0,
   one above 3 is refused). Not for b8 and the complex types. */
QL_API ql_err ql_range(ql_array *out, const unsigned ndims, const dim_t *const dims,
                       const int seq_dim, const ql_dtype type);

/* The column-major index within the shape dims, repeated tdims times along
   each dimension. Not for b8 and the complex types. */
QL_API ql_err ql_iota(ql_array *out, const unsigned ndims, const dim_t *const dims,
                      const unsigned t_ndims, const dim_t *const tdims, const ql_dtype type);

/* Uniform random values: floating types (both parts of complex ones) in
   [0, 1], b8 0 or 1, other integer types 32 random bits cut to their width. */
QL_API ql_err ql_randu(ql_array *out, const unsigned ndims, const dim_t *const dims,
                       const ql_dtype type);

/* Standard normal random values (f32, c32, f64, c64; both parts of complex
   ones); never infinite or NaN. */
QL_API ql_err ql_randn(ql_array *out, const unsigned ndims, const dim_t *const dims,
                       const ql_dtype type);

/* The seed of the random numbers of the active device, and its setting. A
   new seed restarts the numbers from it. Setting the seed already in force
   restarts them in qlopencl, while qlcuda goes on with the current
   sequence (a different seed in between restarts both). The two libraries
   have generators of their own: the same seed gives different numbers on
   qlcuda and on qlopencl (each library gives the same numbers for it on
   every run). */

/* Sets the seed of the random numbers of the active device and restarts them from it (see above
   for a seed already in force). */
QL_API ql_err ql_set_seed(const unsigned long long seed);
/* The seed of the random numbers of the active device; a null seed gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_seed(unsigned long long *seed);

/* Matrices with each column of in (at most two dimensions) on diagonal num:
   above the main diagonal for num > 0, below it for num < 0. */
QL_API ql_err ql_diag_create(ql_array *out, const ql_array in, const int num);

/* Diagonal num of every matrix of in (at least two dimensions), as one
   column per matrix. A diagonal outside the matrix is refused. */
QL_API ql_err ql_diag_extract(ql_array *out, const ql_array in, const int num);

/* The lower (upper) triangle of every matrix, zero elsewhere; with
   is_unit_diag the main diagonal holds 1. */

/* The lower triangle of every matrix of in (dims 2 and 3 a batch), zero above the main diagonal,
   which holds 1 with is_unit_diag. */
QL_API ql_err ql_lower(ql_array *out, const ql_array in, bool is_unit_diag);
/* The upper triangle of every matrix of in (dims 2 and 3 a batch), zero below the main diagonal,
   which holds 1 with is_unit_diag. */
QL_API ql_err ql_upper(ql_array *out, const ql_array in, bool is_unit_diag);

/* First and second differences along dim (0 to 3):
   out[i] = in[i + 1] - in[i] and ((in[i + 2] - in[i + 1]) - in[i + 1]) + in[i],
   in the arithmetic of the element type. */

/* The first difference out[i] = in[i + 1] - in[i] along dim, one element shorter than in there;
   a dim outside 0 to 3 gives QL_ERR_INVALID_ARGUMENT, fewer than 2 elements along dim
   QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_diff1(ql_array *out, const ql_array in, const int dim);
/* The second difference ((in[i + 2] - in[i + 1]) - in[i + 1]) + in[i] along dim, two elements
   shorter than in there; a dim outside 0 to 3 gives QL_ERR_INVALID_ARGUMENT, fewer than 3
   elements along dim QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_diff2(ql_array *out, const ql_array in, const int dim);

#ifdef __cplusplus
}
#endif

#endif
