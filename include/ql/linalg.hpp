// Linear algebra of the class interface: products, factorizations, solves,
// inverse, determinant, rank and norms, one function-interface call each
// (the checks and error texts are those of ql/linalg.h). A failure throws
// ql::exception; output arguments keep their values, except that the copying
// forms of lu and qr have already replaced their first argument by a copy
// of the input.
#pragma once

#include <ql/array.hpp>
#include <ql/complex.hpp>
#include <ql/defines.h>
#include <ql/linalg.h>

namespace ql {

// Products: op(lhs) op(rhs) and the inner product of two columns.
QL_API array matmul(const array &lhs, const array &rhs, const ql_mat_prop optLhs = QL_MAT_NONE,
                    const ql_mat_prop optRhs = QL_MAT_NONE);
QL_API array matmulNT(const array &lhs, const array &rhs);
QL_API array matmulTN(const array &lhs, const array &rhs);
QL_API array matmulTT(const array &lhs, const array &rhs);
// Chains, multiplied in the order that forms the smaller intermediate first.
QL_API array matmul(const array &a, const array &b, const array &c);
QL_API array matmul(const array &a, const array &b, const array &c, const array &d);
QL_API array dot(const array &lhs, const array &rhs, const ql_mat_prop optLhs = QL_MAT_NONE,
                 const ql_mat_prop optRhs = QL_MAT_NONE);

// The determinant as float, double, ql_cfloat or ql_cdouble.
template <typename T>
T det(const array &in);
template <>
QL_API float det<float>(const array &in);
template <>
QL_API double det<double>(const array &in);
template <>
QL_API ql_cfloat det<ql_cfloat>(const array &in);
template <>
QL_API ql_cdouble det<ql_cdouble>(const array &in);

// The Cholesky factor into out (or in place); returns info.
QL_API int cholesky(array &out, const array &in, const bool is_upper = true);
QL_API int choleskyInPlace(array &in, const bool is_upper = true);

QL_API array inverse(const array &in, const ql_mat_prop options = QL_MAT_NONE);
QL_API bool isLAPACKAvailable();

// The factors and permutation; the packed factor of a copy and its pivots;
// the packed factor in place (on an array made from an indexed region it
// writes into the region's parent).
QL_API void lu(array &lower, array &upper, array &pivot, const array &in);
QL_API void lu(array &out, array &pivot, const array &in, const bool is_lapack_piv = true);
QL_API void luInPlace(array &pivot, array &in, const bool is_lapack_piv = true);

QL_API double norm(const array &in, const ql_norm_type type = QL_NORM_VECTOR_2, const double p = 1,
                   const double q = 1);

// Q, R and tau; the compact factorization of a copy and tau; in place.
QL_API void qr(array &q, array &r, array &tau, const array &in);
QL_API void qr(array &out, array &tau, const array &in);
QL_API void qrInPlace(array &tau, array &in);

QL_API unsigned rank(const array &in, const double tol = 1E-5);

QL_API array solve(const array &a, const array &b, const ql_mat_prop options = QL_MAT_NONE);
QL_API array solveLU(const array &a, const array &piv, const array &b,
                     const ql_mat_prop options = QL_MAT_NONE);

// in = u diag(s) vt; the in-place form uses in as its work matrix.
QL_API void svd(array &u, array &s, array &vt, const array &in);
QL_API void svdInPlace(array &u, array &s, array &vt, array &in);

}  // namespace ql
