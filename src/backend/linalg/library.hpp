// The library seams of the linear algebra, declared once for both backends:
// the BLAS products and triangular solve and the LAPACK factorizations that
// the shared entries (src/backend/entries/linalg) are written against. Each
// backend defines them over its own libraries (CUDA: cuBLAS and cuSOLVER);
// one that lacks a definition fails to link.
//
// Every matrix handed to a seam is column-major with unit stride along
// dimension 0 and a leading dimension (its stride along dimension 1) of at
// least its row count: `columnMajor` (layout.hpp) gives such an array.
// Extents are read from the arrays' dimensions and must fit in 32 bits.
// Work is queued on the active device's stream or queue in order; library
// failures throw (the CUDA seams: QlError 998 "CUBLAS Error (%d): %s\n").
#pragma once

#include <contract.hpp>
#include <linalg/linalg_types.hpp>
#include <reduce_complex.hpp>

#include <ql/linalg.h>

namespace QL_BACKEND {

// The real type of an element type: singular values, norms, tolerances.
template <typename T, bool = common::ComplexTraits<T>::isComplex>
struct RealOfT {
    using type = T;
};
template <typename T>
struct RealOfT<T, true> {
    using type = typename common::ComplexTraits<T>::Part;
};
template <typename T>
using RealOf = typename RealOfT<T>::type;

// The value as element type T (a complex T takes it as its real part).
template <typename T>
T fromReal(double value) {
    if constexpr (common::ComplexTraits<T>::isComplex) {
        using Part = typename common::ComplexTraits<T>::Part;
        return common::ComplexTraits<T>::make(static_cast<Part>(value), Part(0));
    } else {
        return static_cast<T>(value);
    }
}

namespace blas {

// C = op(A) op(B), op given by QL_MAT_NONE, QL_MAT_TRANS or QL_MAT_CTRANS;
// C is M x N and op(A) M x K.
template <typename T>
void gemm(ql_mat_prop optA, ql_mat_prop optB, const Array<T> &A, const Array<T> &B, Array<T> &C);

// y = op(A) x for the vector x of op(A)'s column count, its elements incx
// apart from x's first element (incx at least 1); y is a dense column.
template <typename T>
void gemv(ql_mat_prop optA, const Array<T> &A, const Array<T> &x, dim_t incx, Array<T> &y);

// Overwrites B with X of op(A) X = B (left) or X op(A) = B, reading only the
// upper or lower triangle of the square A, its diagonal as ones with
// unitDiagonal.
template <typename T>
void trsm(const Array<T> &A, Array<T> &B, ql_mat_prop trans, bool upper, bool left,
          bool unitDiagonal);

}  // namespace blas

namespace lapack {

// Whether the backend has these routines at all.
bool available();

// The routines return LAPACK's info: 0, or a positive result (getrf: the
// first exactly zero pivot, 1-based; potrf: the order of the first minor
// that is not positive definite; gesvd: superdiagonals that did not
// converge). An invalid argument is a library failure and throws.

// LU with partial pivoting of the M x N matrix A in place; pivot (min(M, N)
// ints, made by the caller) receives the 1-based row interchanges.
template <typename T>
int getrf(Array<T> &A, Array<int> &pivot);

// Overwrites the n x nrhs B with the solution of A X = B from getrf's A and
// pivot (n entries from 1 to n).
template <typename T>
int getrs(const Array<T> &A, const Array<int> &pivot, Array<T> &B);

// Cholesky factorization of the named triangle of the square A in place.
template <typename T>
int potrf(Array<T> &A, bool upper);

// Householder QR of the M x N A in place (R on and above the diagonal, the
// reflectors below it); tau (min(M, N) elements, made by the caller)
// receives their scalars.
template <typename T>
int geqrf(Array<T> &A, Array<T> &tau);

// The Householder QR of the M x N matrix with Q formed. A is dense with
// max(M, N) columns: its first N hold the matrix, any further ones (M > N)
// zeros. On return r (M x N, made by the caller) holds R with zeros below
// the diagonal, tau (min(M, N) >= 1 elements, made by the caller) the
// reflectors' scalars, and the first M columns of A hold Q.
template <typename T>
int geqrfWithQ(Array<T> &A, Array<T> &r, Array<T> &tau);

// C = op(Q) C for Q the product of the first k reflectors that geqrf left in
// A and tau; op is QL_MAT_NONE or QL_MAT_CTRANS (the transpose for the real
// types).
template <typename T>
int unmqr(ql_mat_prop trans, const Array<T> &A, const Array<T> &tau, int k, Array<T> &C);

// A = U S V^H of the M x N A (M >= N), overwriting A: s receives the N
// singular values, u all M left vectors (M x M), vt all N rows of V^H.
template <typename T>
int gesvd(Array<T> &A, Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt);

}  // namespace lapack
}  // namespace QL_BACKEND

// The instances of the seams above for one code of QL_LAPACK_TYPES, written
// once for the backends that define them:
//   QL_LAPACK_TYPES(QL_LIBRARY_SEAM_INSTANCES)
#define QL_LIBRARY_SEAM_INSTANCES(CODE, ...)                                                       \
    template void blas::gemm<TypeOf<CODE>>(ql_mat_prop, ql_mat_prop, const Array<TypeOf<CODE>> &,  \
                                           const Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &);    \
    template void blas::gemv<TypeOf<CODE>>(ql_mat_prop, const Array<TypeOf<CODE>> &,               \
                                           const Array<TypeOf<CODE>> &, dim_t,                     \
                                           Array<TypeOf<CODE>> &);                                 \
    template void blas::trsm<TypeOf<CODE>>(const Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &,     \
                                           ql_mat_prop, bool, bool, bool);                         \
    template int lapack::getrf<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<int> &);                 \
    template int lapack::getrs<TypeOf<CODE>>(const Array<TypeOf<CODE>> &, const Array<int> &,      \
                                             Array<TypeOf<CODE>> &);                               \
    template int lapack::potrf<TypeOf<CODE>>(Array<TypeOf<CODE>> &, bool);                         \
    template int lapack::geqrf<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &);        \
    template int lapack::geqrfWithQ<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &,    \
                                                  Array<TypeOf<CODE>> &);                          \
    template int lapack::unmqr<TypeOf<CODE>>(ql_mat_prop, const Array<TypeOf<CODE>> &,             \
                                             const Array<TypeOf<CODE>> &, int,                     \
                                             Array<TypeOf<CODE>> &);                               \
    template int lapack::gesvd<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<RealOf<TypeOf<CODE>>> &, \
                                             Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &);
