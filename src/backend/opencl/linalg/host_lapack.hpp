// The host forms of the OpenCL library's BLAS and LAPACK seams: each maps
// the device buffers of its arrays into host memory (Array::getMappedPtr),
// runs the CBLAS or LAPACKE routine of its element type on the mapped
// elements, column-major, and releases the mappings, whose unmaps are
// queued on the active queue before any later device work. The BLAS forms
// run when host offload is on (cpuOffloadEnabled); the LAPACK forms are the
// library's factorizations. Arguments and results are those of the seams
// (linalg/library.hpp): a negative LAPACK info throws QlError 998
// "LAPACKE Error (%d)", a positive one is returned.
#pragma once

#include <Array.hpp>
#include <linalg/library.hpp>

#include <ql/linalg.h>

namespace opencl {
namespace cpu {

// The worker threads of the host library (OpenBLAS): one fewer than the
// threads it runs a routine on, 0 when it runs them on the calling thread.
unsigned hostLibraryWorkers();

// CblasNoTrans (111), CblasTrans (112), CblasConjTrans (113) for
// QL_MAT_NONE, QL_MAT_TRANS, QL_MAT_CTRANS; any other value throws QlError
// 202 "INVALID ql_mat_prop".
int toCblasTranspose(ql_mat_prop opt);

template <typename T>
void gemm(ql_mat_prop optA, ql_mat_prop optB, const Array<T> &A, const Array<T> &B, Array<T> &C);
template <typename T>
void gemv(ql_mat_prop optA, const Array<T> &A, const Array<T> &x, dim_t incx, Array<T> &y);
template <typename T>
void trsm(const Array<T> &A, Array<T> &B, ql_mat_prop trans, bool upper, bool left,
          bool unitDiagonal);

template <typename T>
int getrf(Array<T> &A, Array<int> &pivot);
template <typename T>
int getrs(const Array<T> &A, const Array<int> &pivot, Array<T> &B);
template <typename T>
int potrf(Array<T> &A, bool upper);
template <typename T>
int geqrf(Array<T> &A, Array<T> &tau);
template <typename T>
int unmqr(ql_mat_prop trans, const Array<T> &A, const Array<T> &tau, int k, Array<T> &C);
// The divide-and-conquer decomposition (?gesdd, every vector).
template <typename T>
int gesdd(Array<T> &A, Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt);

// The host factorization the hybrid Cholesky runs on each diagonal block:
// ?potrf on the n x n host matrix a, its result unchanged.
template <typename T>
int potrfHost(char uplo, int n, T *a, int lda);

// ?getrf of the m x n host matrix a: the panel factorization of the hybrid
// LU, its result unchanged (a positive one is the first zero pivot).
template <typename T>
int getrfHost(int m, int n, T *a, int lda, int *ipiv);

// ?laswp on the n columns of the host matrix a: the interchanges k1 ... k2
// of ipiv (1-based), ascending for incx > 0, descending for incx < 0.
template <typename T>
int laswpHost(int n, T *a, int lda, int k1, int k2, const int *ipiv, int incx);

// ?geqrf_work of the m x n host matrix a with lwork elements of work, and
// the work length its workspace query asks for.
template <typename T>
int geqrfHost(int m, int n, T *a, int lda, T *tau, T *work, int lwork);
template <typename T>
int geqrfWorkSize(int m, int n);

// ?orgqr_work (?ungqr_work for the complex types): the m x n matrix a with
// orthonormal columns from its k reflectors; and the work length its query
// asks for.
template <typename T>
int orgqrHost(int m, int n, int k, T *a, int lda, const T *tau, T *work, int lwork);
template <typename T>
int orgqrWorkSize(int m, int n, int k);

// ?ormqr_work (?unmqr_work for the complex types) on the m x n host matrix
// c: side 'L' or 'R', trans 'N', 'T' or 'C' as the routine takes them; and
// the work length its query asks for.
template <typename T>
int ormqrHost(char side, char trans, int m, int n, int k, const T *a, int lda, const T *tau, T *c,
              int ldc, T *work, int lwork);
template <typename T>
int ormqrWorkSize(char side, char trans, int m, int n, int k);

// ?larft, forward and column-wise: the k x k upper triangular factor t of
// the block reflector of the k reflectors in the n x k v.
template <typename T>
int larftHost(int n, int k, const T *v, int ldv, const T *tau, T *t, int ldt);

// The host steps of the bidiagonal reduction and the decomposition built on
// it, column-major. gemvHost: y = alpha op(a) x + beta y, trans 'N' or 'C'
// (the transpose for the real types); with an empty inner dimension y is
// only scaled by beta. lacgvHost conjugates (nothing for the real types).
// The others are the LAPACKE routines of those names (orgbrHost: ?orgbr or
// ?ungbr with the work its query asks for; bdsqrHost: upper bidiagonal, no
// third matrix); their results are returned unchanged.
template <typename T>
void gemvHost(char trans, int m, int n, T alpha, const T *a, int lda, const T *x, int incx, T beta,
              T *y, int incy);
template <typename T>
void scalHost(int n, T alpha, T *x, int incx);
template <typename T>
void axpyHost(int n, T alpha, const T *x, int incx, T *y, int incy);
template <typename T>
int larfgHost(int n, T *alpha, T *x, int incx, T *tau);
template <typename T>
int lacgvHost(int n, T *x, int incx);
template <typename T>
int gebrdHost(int m, int n, T *a, int lda, RealOf<T> *d, RealOf<T> *e, T *tauq, T *taup, T *work,
              int lwork);
template <typename T>
int lacpyHost(char uplo, int m, int n, const T *a, int lda, T *b, int ldb);
template <typename T>
int orgbrHost(char vect, int m, int n, int k, T *a, int lda, const T *tau);
template <typename T>
int bdsqrHost(int n, int ncvt, int nru, RealOf<T> *d, RealOf<T> *e, T *vt, int ldvt, T *u, int ldu);

}  // namespace cpu
}  // namespace opencl
