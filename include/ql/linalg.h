/* Dense linear algebra entry points of the function interface: matrix and
   dot products, LU, Cholesky and QR factorizations, determinant, rank,
   linear solves, inverse, singular value decomposition and norms.

   They take the floating element types f32, c32, f64 and c64 and matrices of
   at most two dimensions. Every function that returns arrays writes its new
   handles only on success; the caller owns them and releases them with
   ql_release_array. The in-place functions (ql_lu_inplace,
   ql_cholesky_inplace, ql_qr_inplace, ql_svd_inplace) work in the buffer of
   the array they are given, so every handle that shares it sees the change. */
#ifndef QL_LINALG_H
#define QL_LINALG_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Properties of a matrix operand, bit values. */
typedef enum {
    QL_MAT_NONE = 0,
    QL_MAT_TRANS = 1,      /* transposed */
    QL_MAT_CTRANS = 2,     /* conjugate transposed */
    QL_MAT_CONJ = 4,       /* conjugated (ql_dot only) */
    QL_MAT_UPPER = 32,     /* upper triangular */
    QL_MAT_LOWER = 64,     /* lower triangular */
    QL_MAT_UNIT_DIAG = 128 /* unit diagonal, not stored */
} ql_mat_prop;

/* The norms of ql_norm. */
typedef enum {
    QL_NORM_VECTOR_1 = 0,   /* sum of absolute values */
    QL_NORM_VECTOR_INF = 1, /* largest absolute value */
    QL_NORM_VECTOR_2 = 2,   /* square root of the sum of squares */
    QL_NORM_VECTOR_P = 3,   /* (sum |x|^p)^(1/p) */
    QL_NORM_MATRIX_1 = 4,   /* largest column sum of absolute values */
    QL_NORM_MATRIX_INF = 5, /* largest row sum of absolute values */
    QL_NORM_MATRIX_2 = 6,   /* not supported (301) */
    QL_NORM_MATRIX_L_PQ = 7 /* (sum over columns (sum over rows |a|^p)^(q/p))^(1/q) */
} ql_norm_type;

#ifdef __cplusplus
extern "C" {
#endif

/* op(lhs) op(rhs), each option QL_MAT_NONE, QL_MAT_TRANS or QL_MAT_CTRANS. */
QL_API ql_err ql_matmul(ql_array *out, const ql_array lhs, const ql_array rhs,
                        const ql_mat_prop optLhs, const ql_mat_prop optRhs);

/* The inner product of two columns of equal length as a 1 x 1 array; an
   operand with the option QL_MAT_CONJ is conjugated first. */
QL_API ql_err ql_dot(ql_array *out, const ql_array lhs, const ql_array rhs,
                     const ql_mat_prop optLhs, const ql_mat_prop optRhs);

/* The unit lower factor (M x K), the upper factor (K x N) and the row
   permutation (M s32 entries, 0-based: row i of lower x upper is row
   pivot[i] of in) of the M x N in, K = min(M, N). A singular matrix is
   factored without error. */
QL_API ql_err ql_lu(ql_array *lower, ql_array *upper, ql_array *pivot, const ql_array in);

/* Factors in in place (the packed factor) and returns its pivots: the
   min(M, N) 1-based row interchanges with lapack_pivots, else the 0-based
   permutation of the M rows. pivot may be null. */
QL_API ql_err ql_lu_inplace(ql_array *pivot, ql_array in, const bool lapack_pivots);

/* Whether the library has the factorizations. */
QL_API ql_err ql_is_lapack_available(bool *out);

/* The Cholesky factor of the square Hermitian in (upper: A = U^H U, else
   A = L L^H), the other triangle 0; info is 0, or the order of the first
   minor that is not positive definite (no error). */
QL_API ql_err ql_cholesky(ql_array *out, int *info, const ql_array in, const bool is_upper);
/* The Cholesky factor of the square Hermitian in, written over the chosen triangle of in (the
   other triangle keeps in's values); info is 0, or the order of the first minor that is not
   positive definite (no error). A batch gives QL_ERR_INVALID_BATCH, an integer or b8 in
   QL_ERR_INVALID_ARGUMENT, a matrix that is not square QL_ERR_INVALID_SIZE. */
QL_API ql_err ql_cholesky_inplace(int *info, ql_array in, const bool is_upper);

/* The determinant of the square in, real and imaginary part. */
QL_API ql_err ql_det(double *det_real, double *det_imag, const ql_array in);

/* Q (M x M), R (M x N) and the Householder scalars tau (min(M, N)) of in. */
QL_API ql_err ql_qr(ql_array *q, ql_array *r, ql_array *tau, const ql_array in);
/* The compact factorization in in's own buffer; tau may be null. */
QL_API ql_err ql_qr_inplace(ql_array *tau, ql_array in);

/* The number of rows of R (from the QR factorization of in) that hold an
   element of magnitude above tol. */
QL_API ql_err ql_rank(unsigned *rank, const ql_array in, const double tol);

/* The solution of a x = b: triangular with QL_MAT_UPPER or QL_MAT_LOWER
   (QL_MAT_UNIT_DIAG allowed), else by LU for a square a, least squares for a
   tall one and the minimum-norm solution for a wide one. */
QL_API ql_err ql_solve(ql_array *x, const ql_array a, const ql_array b, const ql_mat_prop options);

/* The solution of a x = b from the packed factor and LAPACK pivots that
   ql_lu_inplace gives (lapack_pivots true). */
QL_API ql_err ql_solve_lu(ql_array *x, const ql_array a, const ql_array piv, const ql_array b,
                          const ql_mat_prop options);

/* The inverse of the square in; options must be QL_MAT_NONE. */
QL_API ql_err ql_inverse(ql_array *out, const ql_array in, const ql_mat_prop options);

/* in = u diag(s) vt: s the min(M, N) singular values (real type), u M x M,
   vt N x N (the conjugate transpose of V). ql_svd_inplace uses in's buffer
   as its work matrix; its values are lost. */
QL_API ql_err ql_svd(ql_array *u, ql_array *s, ql_array *vt, const ql_array in);
/* The decomposition of ql_svd with in's buffer as the work matrix: in's values are lost. An
   array of more than two dimensions gives QL_ERR_INVALID_ARGUMENT or QL_ERR_INVALID_BATCH, other
   types than f32, c32, f64 and c64 QL_ERR_UNSUPPORTED_TYPE. */
QL_API ql_err ql_svd_inplace(ql_array *u, ql_array *s, ql_array *vt, ql_array in);

/* The norm of the given type of in (at most two dimensions); p is read by
   QL_NORM_VECTOR_P and QL_NORM_MATRIX_L_PQ, q by QL_NORM_MATRIX_L_PQ. */
QL_API ql_err ql_norm(double *out, const ql_array in, const ql_norm_type type, const double p,
                      const double q);

#ifdef __cplusplus
}
#endif

#endif
