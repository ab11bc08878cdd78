// The linear algebra of both backends: products, factorizations, solvers,
// the singular value decomposition and what is composed of them (the
// determinant, the rank and the norms), for the element types of
// QL_LAPACK_TYPES. The bodies are written once (src/backend/entries/linalg)
// against the library seams of library.hpp; the split of a packed LU factor
// is each backend's own (CUDA: the lu_split kernel).
#pragma once

#include <contract.hpp>
#include <linalg/library.hpp>

#include <ql/linalg.h>

namespace QL_BACKEND {

// Whether the backend has the factorizations (the LAPACK seams).
bool isLAPACKAvailable();

// op(lhs) op(rhs) as a new M x N array; options QL_MAT_NONE, QL_MAT_TRANS
// or QL_MAT_CTRANS (any other: QlError 202 "INVALID ql_mat_prop"). The
// operands may be views or pending expressions.
template <typename T>
Array<T> matmul(const Array<T> &lhs, const Array<T> &rhs, ql_mat_prop optLhs, ql_mat_prop optRhs);

// The sum over dimension 0 of lhs times rhs, each conjugated first when its
// option is not 0: a new 1 x 1 array.
template <typename T>
Array<T> dot(const Array<T> &lhs, const Array<T> &rhs, ql_mat_prop optLhs, ql_mat_prop optRhs);

// Factors in in place (the packed LU factor) and returns its pivots: the
// min(M, N) 1-based interchanges, or with convertPivot the 0-based
// permutation of the M rows. A singular matrix is factored without error.
template <typename T>
Array<int> lu_inplace(Array<T> &in, bool convertPivot);

// The unit lower (M x K), upper (K x N) factors and the row permutation (M
// entries) of a copy of in, K = min(M, N).
template <typename T>
void lu(Array<T> &lower, Array<T> &upper, Array<int> &pivot, const Array<T> &in);

// Writes the unit lower factor (M x K) and the upper factor (K x N) of the
// packed factor into the two new arrays; each backend's own.
template <typename T>
void luSplit(Array<T> &lower, Array<T> &upper, const Array<T> &packed);

// Cholesky factor of the named triangle, in place; returns the info of the
// factorization (0, or the order of the first minor that is not positive
// definite).
template <typename T>
int cholesky_inplace(Array<T> &in, bool is_upper);

// The factor of a copy, the other triangle cleared; info through *info.
template <typename T>
Array<T> cholesky(int *info, const Array<T> &in, bool is_upper);

// Q (M x M), R (M x N) and tau (min(M, N)) of in, which is left unchanged.
template <typename T>
void qr(Array<T> &q, Array<T> &r, Array<T> &tau, const Array<T> &in);

// The compact factorization in in's own storage; returns tau.
template <typename T>
Array<T> qr_inplace(Array<T> &in);

// The solution of a X = b: triangular with QL_MAT_UPPER or QL_MAT_LOWER,
// by LU for a square a, least squares for a tall one, minimum norm for a
// wide one.
template <typename T>
Array<T> solve(const Array<T> &a, const Array<T> &b, ql_mat_prop options);

// The solution of a X = b from the packed factor and LAPACK pivots of
// lu_inplace; pivots outside 1..n are refused (202).
template <typename T>
Array<T> solveLU(const Array<T> &a, const Array<int> &pivot, const Array<T> &b,
                 ql_mat_prop options);

// The inverse of the square in: the solution of in X = I.
template <typename T>
Array<T> inverse(const Array<T> &in);

// The determinant of the square in: the product of the diagonal of the LU
// factor of a copy, negated for an odd count of row interchanges, formed on
// the host in T. A singular matrix gives 0, an empty one 1.
template <typename T>
T det(const Array<T> &in);

// The numerical rank of in: the rows of R (from its QR factorization) that
// hold an element of magnitude above tol, compared in the real type of T.
// An empty matrix has rank 0.
template <typename T>
unsigned rank(const Array<T> &in, double tol);

// The norm of the kind named by type (any kind but QL_NORM_MATRIX_2; the
// caller refuses the others) of in, computed in the real type of T; p and q
// are the exponents of QL_NORM_VECTOR_P and QL_NORM_MATRIX_L_PQ. An empty
// array has norm 0.
template <typename T>
double norm(const Array<T> &in, ql_norm_type type, double p, double q);

// s (k), u (M x M) and vt (N x N) of A = U S V^H for the first matrix of in,
// which is left unchanged; the three arrays are the caller's, of those
// extents.
template <typename T>
void svd(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt, const Array<T> &in);

// The same, in's storage used as the work matrix (its values are lost).
template <typename T>
void svdInPlace(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt, Array<T> &in);

}  // namespace QL_BACKEND
