// The dense solver stand-in over LAPACKE: workspace-size queries answered by
// LAPACK's own queries, argument checks as the platform library makes them
// (CUSOLVER_STATUS_INVALID_VALUE and no work, a workspace smaller than the
// query's answer included), then the routine runs as library work on the
// handle's stream, in stream order and queued in the asynchronous mode. The
// LAPACK result goes to the device status word: 0, or the positive value
// LAPACK reports (a zero pivot, a matrix that is not positive definite, no
// convergence). Operands that are not device memory fault as on a device,
// and so do pivots outside 1..n given to getrs.
// LAPACKE's complex types are the C++ ones (the layout of float2 and
// double2).
#include <complex>
// lapacke.h picks its own complex types unless these macros exist, so they have to precede its
// include. Set after it, they would have no effect on the declarations that the calls below rely
// on.
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>

#include <cusolverDn.h>

#include <lapacke.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cudahost/launch.hpp"
#include "library_call.hpp"

struct cusolverDnContext {
    cudahost::library::HandleState state;
};

namespace {

using cudahost::library::host;
using cudahost::library::matrixBytes;
using cudahost::library::vectorBytes;

int maxOne(int v) { return v < 1 ? 1 : v; }

// Last step of each solver call, after the argument checks. LAPACK's own result is not part of the
// returned status: a zero pivot still gives CUSOLVER_STATUS_SUCCESS, and the caller finds it in
// info once the work has run.
cusolverStatus_t run(cusolverDnHandle_t handle, const char *name, cudahost::LibraryWork work,
                     const cudahost::DeviceRanges &ranges) {
    if (!cudahost::library::hostLibraryHasRoom()) return CUSOLVER_STATUS_ALLOC_FAILED;
    const cudaError_t status = cudahost::launchLibraryWork(
        name, handle->state.stream, cudahost::library::countedLibraryWork(std::move(work)), ranges);
    return status == cudaSuccess ? CUSOLVER_STATUS_SUCCESS : CUSOLVER_STATUS_EXECUTION_FAILED;
}

// The real type of an element type.
template <typename T>
struct RealOf {
    using type = T;
};
// Without the two specializations a complex type would count as its own real type: isComplex would
// be false and gesvd would take complex singular values.
template <>
struct RealOf<cuComplex> {
    using type = float;
};
template <>
struct RealOf<cuDoubleComplex> {
    using type = double;
};

template <typename T>
constexpr bool isComplex() {
    // A type that is its own real type is real: float maps to float and gives false, cuComplex
    // maps to float and gives true.
    return !std::is_same<T, typename RealOf<T>::type>::value;
}

// The workspace size LAPACK asks for, read from its answer to a query.
template <typename H>
int workFromQuery(const H &answer) {
    // A query answers with a floating-point element, for complex types in its real part. An answer
    // of 96 + 0i gives 96; a 0, which is also what an unwritten answer holds, gives 1.
    return maxOne(int(std::real(answer)));
}

// The LAPACKE routines of one element type (the _work forms, column-major).
template <typename T>
struct Lapack;

// Makes Lapack<T> for one type. L is the routine prefix; APPLY is separate because the routine
// that applies Q is called ormqr for real types and unmqr for complex ones. The _work forms leave
// the workspace to the caller, which the size queries rely on. gesvd converts the pointers and
// leaves the call to gesvdCall, as LAPACK's argument list differs between real and complex types.
#define QL_LAPACK_ROUTINES_(T, L, APPLY, NAME)                                                     \
    template <>                                                                                    \
    struct Lapack<T> {                                                                             \
        using H = typename cudahost::library::HostType<T>::type;                                   \
        using R = typename RealOf<T>::type;                                                        \
        static constexpr const char *name = NAME;                                                  \
        static int getrf(int m, int n, T *a, int lda, int *ipiv) {                                 \
            return LAPACKE_##L##getrf_work(LAPACK_COL_MAJOR, m, n, host(a), lda, ipiv);            \
        }                                                                                          \
        static int getrs(char trans, int n, int nrhs, const T *a, int lda, const int *ipiv, T *b,  \
                         int ldb) {                                                                \
            return LAPACKE_##L##getrs_work(LAPACK_COL_MAJOR, trans, n, nrhs, host(a), lda, ipiv,   \
                                           host(b), ldb);                                          \
        }                                                                                          \
        static int potrf(char uplo, int n, T *a, int lda) {                                        \
            return LAPACKE_##L##potrf_work(LAPACK_COL_MAJOR, uplo, n, host(a), lda);               \
        }                                                                                          \
        static int geqrf(int m, int n, T *a, int lda, T *tau, T *work, int lwork) {                \
            return LAPACKE_##L##geqrf_work(LAPACK_COL_MAJOR, m, n, host(a), lda, host(tau),        \
                                           host(work), lwork);                                     \
        }                                                                                          \
        static int applyQ(char side, char trans, int m, int n, int k, const T *a, int lda,         \
                          const T *tau, T *c, int ldc, T *work, int lwork) {                       \
            return LAPACKE_##L##APPLY##_work(LAPACK_COL_MAJOR, side, trans, m, n, k, host(a), lda, \
                                             host(tau), host(c), ldc, host(work), lwork);          \
        }                                                                                          \
        static int gesvd(char jobu, char jobvt, int m, int n, T *a, int lda, R *s, T *u, int ldu,  \
                         T *vt, int ldvt, T *work, int lwork, R *rwork) {                          \
            return gesvdCall(jobu, jobvt, m, n, host(a), lda, s, host(u), ldu, host(vt), ldvt,     \
                             host(work), lwork, rwork);                                            \
        }                                                                                          \
        static int gesvdCall(char jobu, char jobvt, int m, int n, H *a, int lda, R *s, H *u,       \
                             int ldu, H *vt, int ldvt, H *work, int lwork, R *rwork);              \
    };
// The macro only declares gesvdCall; its four definitions follow, and a type added here needs one
// as well.
QL_LAPACK_ROUTINES_(float, s, ormqr, "S")
QL_LAPACK_ROUTINES_(double, d, ormqr, "D")
QL_LAPACK_ROUTINES_(cuComplex, c, unmqr, "C")
QL_LAPACK_ROUTINES_(cuDoubleComplex, z, unmqr, "Z")
#undef QL_LAPACK_ROUTINES_

// The real routines keep the superdiagonal of an unconverged reduction in
// their workspace; the complex ones take a real workspace of 5 min(m, n).
int Lapack<float>::gesvdCall(char jobu, char jobvt, int m, int n, float *a, int lda, float *s,
                             float *u, int ldu, float *vt, int ldvt, float *work, int lwork,
                             float *) {
    // The unnamed last parameter is the real workspace, which sgesvd does not have. It is accepted
    // so that one gesvd wrapper fits real and complex types.
    return LAPACKE_sgesvd_work(LAPACK_COL_MAJOR, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt,
                               work, lwork);
}
int Lapack<double>::gesvdCall(char jobu, char jobvt, int m, int n, double *a, int lda, double *s,
                              double *u, int ldu, double *vt, int ldvt, double *work, int lwork,
                              double *) {
    return LAPACKE_dgesvd_work(LAPACK_COL_MAJOR, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt,
                               work, lwork);
}
int Lapack<cuComplex>::gesvdCall(char jobu, char jobvt, int m, int n, H *a, int lda, float *s, H *u,
                                 int ldu, H *vt, int ldvt, H *work, int lwork, float *rwork) {
    return LAPACKE_cgesvd_work(LAPACK_COL_MAJOR, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt,
                               work, lwork, rwork);
}
int Lapack<cuDoubleComplex>::gesvdCall(char jobu, char jobvt, int m, int n, H *a, int lda,
                                       double *s, H *u, int ldu, H *vt, int ldvt, H *work,
                                       int lwork, double *rwork) {
    return LAPACKE_zgesvd_work(LAPACK_COL_MAJOR, jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt,
                               work, lwork, rwork);
}

// Joins prefix, type letter and routine: "S" and "getrf" give cusolverDnSgetrf, the public name
// under which the work is launched.
std::string routine(const char *letter, const char *name) {
    return std::string("cusolverDn") + letter + name;
}

// getrf ---------------------------------------------------------------------

// The platform library's getrf wants a workspace; LAPACK's needs none, so
// the stand-in asks for one column's worth and checks that it is there.
int getrfWork(int m, int n) { return maxOne(std::max(m, n)); }

template <typename T>
cusolverStatus_t getrfBufferSize(cusolverDnHandle_t handle, int m, int n, int lda, int *lwork) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    if (m < 0 || n < 0 || lda < maxOne(m) || !lwork) return CUSOLVER_STATUS_INVALID_VALUE;
    *lwork = getrfWork(m, n);
    return CUSOLVER_STATUS_SUCCESS;
}

// LU factorization with row interchanges. L and U overwrite A, and ipiv gets min(m, n) row numbers
// counted from 1, the form in which getrs takes them.
template <typename T>
cusolverStatus_t getrf(cusolverDnHandle_t handle, int m, int n, T *A, int lda, T *work, int *ipiv,
                       int *info) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // An empty matrix is valid and, unlike in the BLAS routines, does not return early: the work
    // still runs, so info gets its 0.
    if (m < 0 || n < 0 || lda < maxOne(m)) return CUSOLVER_STATUS_INVALID_VALUE;
    const int k = std::min(m, n);
    // getrf is given no workspace length, so the range assumes the size that getrfBufferSize
    // answers. LAPACK does not see work; listing it is what makes the buffer an operand that has
    // to be device memory.
    const cudahost::DeviceRanges ranges{{A, matrixBytes<T>(m, n, lda)},
                                        {work, vectorBytes<T>(getrfWork(m, n), 1)},
                                        {ipiv, vectorBytes<int>(k, 1)},
                                        {info, sizeof(int)}};
    // Built once per element type, as each instantiation has its own static. The c_str() pointer
    // given to run therefore stays valid after the call returns, when the work may still be
    // queued.
    static const std::string name = routine(Lapack<T>::name, "getrf");
    return run(
        handle, name.c_str(),
        [=] {
            *info = Lapack<T>::getrf(m, n, A, lda, ipiv);
            // A positive info is a numerical result and not a fault, so the work itself reports
            // success.
            return cudaSuccess;
        },
        ranges);
}

// getrs ---------------------------------------------------------------------

char lapackOp(cublasOperation_t op) {
    // Anything but N and T becomes 'C', so the operation has to be checked beforehand, as getrs
    // and validApply do.
    return op == CUBLAS_OP_N ? 'N' : op == CUBLAS_OP_T ? 'T' : 'C';
}

// Solves op(A) X = B from the factors and pivots that getrf left, with X overwriting B. nrhs is
// the number of columns of B.
template <typename T>
cusolverStatus_t getrs(cusolverDnHandle_t handle, cublasOperation_t trans, int n, int nrhs,
                       const T *A, int lda, const int *ipiv, T *B, int ldb, int *info) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    if ((trans != CUBLAS_OP_N && trans != CUBLAS_OP_T && trans != CUBLAS_OP_C) || n < 0 ||
        nrhs < 0 || lda < maxOne(n) || ldb < maxOne(n))
        return CUSOLVER_STATUS_INVALID_VALUE;
    const cudahost::DeviceRanges ranges{{A, matrixBytes<T>(n, n, lda)},
                                        {ipiv, vectorBytes<int>(n, 1)},
                                        {B, matrixBytes<T>(n, nrhs, ldb)},
                                        {info, sizeof(int)}};
    static const std::string name = routine(Lapack<T>::name, "getrs");
    // The pivots are read inside the work and not before the launch, because an earlier getrf on
    // the stream may still have to write them. With n = 3 and pivots 3, 0, 3 the loop stops at the
    // second entry, before LAPACK is called, and neither B nor info is written.
    return run(
        handle, name.c_str(),
        [=] {
            // A row interchange with a row outside the matrix reads
            // and writes outside B.
            for (int i = 0; i < n; ++i)
                if (ipiv[i] < 1 || ipiv[i] > n) return cudaErrorIllegalAddress;
            *info = Lapack<T>::getrs(lapackOp(trans), n, nrhs, A, lda, ipiv, B, ldb);
            return cudaSuccess;
        },
        ranges);
}

// potrf ---------------------------------------------------------------------

bool validFill(cublasFillMode_t uplo) {
    return uplo == CUBLAS_FILL_MODE_LOWER || uplo == CUBLAS_FILL_MODE_UPPER;
}

// LAPACK's potrf needs no workspace; the stand-in asks for one column.
int potrfWork(int n) { return maxOne(n); }

template <typename T>
cusolverStatus_t potrfBufferSize(cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, int lda,
                                 int *lwork) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    if (!validFill(uplo) || n < 0 || lda < maxOne(n) || !lwork)
        return CUSOLVER_STATUS_INVALID_VALUE;
    *lwork = potrfWork(n);
    return CUSOLVER_STATUS_SUCCESS;
}

// Cholesky factorization of the triangle that uplo names; the factor overwrites that triangle. A
// positive info is the order of the first leading minor that is not positive definite.
template <typename T>
cusolverStatus_t potrf(cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, T *A, int lda,
                       T *work, int lwork, int *info) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // lwork is checked although LAPACK's potrf does not get the workspace: with n = 4, a length of
    // 3 is refused and 4 is accepted. The range below then covers the full length the caller
    // states.
    if (!validFill(uplo) || n < 0 || lda < maxOne(n) || lwork < potrfWork(n))
        return CUSOLVER_STATUS_INVALID_VALUE;
    const cudahost::DeviceRanges ranges{
        {A, matrixBytes<T>(n, n, lda)}, {work, vectorBytes<T>(lwork, 1)}, {info, sizeof(int)}};
    const char fill = uplo == CUBLAS_FILL_MODE_UPPER ? 'U' : 'L';
    static const std::string name = routine(Lapack<T>::name, "potrf");
    return run(
        handle, name.c_str(),
        [=] {
            *info = Lapack<T>::potrf(fill, n, A, lda);
            return cudaSuccess;
        },
        ranges);
}

// geqrf ---------------------------------------------------------------------

template <typename T>
int geqrfWork(int m, int n) {
    // LAPACK writes the size into the first workspace element, so one local element is enough to
    // receive it. It starts at zero, which workFromQuery turns into 1 if the routine writes
    // nothing.
    typename cudahost::library::HostType<T>::type answer{};
    // An lwork of -1 marks a query: nothing is factorized, and the null matrix and tau are not
    // read. maxOne(m) is the smallest lda that passes LAPACK's argument check.
    Lapack<T>::geqrf(m, n, nullptr, maxOne(m), nullptr, reinterpret_cast<T *>(&answer), -1);
    return workFromQuery(answer);
}

template <typename T>
cusolverStatus_t geqrfBufferSize(cusolverDnHandle_t handle, int m, int n, int lda, int *lwork) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    if (m < 0 || n < 0 || lda < maxOne(m) || !lwork) return CUSOLVER_STATUS_INVALID_VALUE;
    *lwork = geqrfWork<T>(m, n);
    return CUSOLVER_STATUS_SUCCESS;
}

// QR factorization. R ends up in the upper triangle of A and the reflectors of Q below it; these,
// together with tau, are what applyQ takes.
template <typename T>
cusolverStatus_t geqrf(cusolverDnHandle_t handle, int m, int n, T *A, int lda, T *tau, T *work,
                       int lwork, int *info) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // The size query comes last, so LAPACK sees only dimensions that have passed the tests. A
    // length below LAPACK's preferred size is refused, even where geqrf itself would make do with
    // n elements.
    if (m < 0 || n < 0 || lda < maxOne(m) || lwork < geqrfWork<T>(m, n))
        return CUSOLVER_STATUS_INVALID_VALUE;
    const cudahost::DeviceRanges ranges{{A, matrixBytes<T>(m, n, lda)},
                                        {tau, vectorBytes<T>(std::min(m, n), 1)},
                                        {work, vectorBytes<T>(lwork, 1)},
                                        {info, sizeof(int)}};
    static const std::string name = routine(Lapack<T>::name, "geqrf");
    return run(
        handle, name.c_str(),
        [=] {
            *info = Lapack<T>::geqrf(m, n, A, lda, tau, work, lwork);
            return cudaSuccess;
        },
        ranges);
}

// ormqr / unmqr -------------------------------------------------------------

// Real types apply Q or its transpose, complex ones Q or its conjugate
// transpose.
template <typename T>
bool validApplyOp(cublasOperation_t trans) {
    // For float, T passes and C is refused; for cuComplex it is the other way round. LAPACK's
    // ormqr takes the letters N and T, unmqr N and C.
    return trans == CUBLAS_OP_N || trans == (isComplex<T>() ? CUBLAS_OP_C : CUBLAS_OP_T);
}

template <typename T>
bool validApply(cublasSideMode_t side, cublasOperation_t trans, int m, int n, int k, int lda,
                int ldc) {
    if (side != CUBLAS_SIDE_LEFT && side != CUBLAS_SIDE_RIGHT) return false;
    // nq is the order of Q, which multiplies C from the left or from the right. For a C of 6 by 4
    // it is 6 on the left and 4 on the right, and k, the number of reflectors, cannot exceed it.
    const int nq = side == CUBLAS_SIDE_LEFT ? m : n;
    return validApplyOp<T>(trans) && m >= 0 && n >= 0 && k >= 0 && k <= nq && lda >= maxOne(nq) &&
           ldc >= maxOne(m);
}

template <typename T>
int applyWork(cublasSideMode_t side, cublasOperation_t trans, int m, int n, int k, int lda,
              int ldc) {
    typename cudahost::library::HostType<T>::type answer{};
    // A query as in geqrfWork, with null arrays. The side matters to the answer: the workspace is
    // counted per column of C on the left and per row on the right.
    Lapack<T>::applyQ(side == CUBLAS_SIDE_LEFT ? 'L' : 'R', lapackOp(trans), m, n, k, nullptr, lda,
                      nullptr, nullptr, ldc, reinterpret_cast<T *>(&answer), -1);
    return workFromQuery(answer);
}

template <typename T>
cusolverStatus_t applyBufferSize(cusolverDnHandle_t handle, cublasSideMode_t side,
                                 cublasOperation_t trans, int m, int n, int k, int lda, int ldc,
                                 int *lwork) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    if (!validApply<T>(side, trans, m, n, k, lda, ldc) || !lwork)
        return CUSOLVER_STATUS_INVALID_VALUE;
    *lwork = applyWork<T>(side, trans, m, n, k, lda, ldc);
    return CUSOLVER_STATUS_SUCCESS;
}

// Overwrites C with op(Q) C or C op(Q). Q is given as the reflectors and tau of geqrf and is not
// formed as a matrix.
template <typename T>
cusolverStatus_t applyQ(cusolverDnHandle_t handle, cublasSideMode_t side, cublasOperation_t trans,
                        int m, int n, int k, const T *A, int lda, const T *tau, T *C, int ldc,
                        T *work, int lwork, int *info) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // validApply has to stand first: the || keeps applyWork from handing refused arguments to
    // LAPACK.
    if (!validApply<T>(side, trans, m, n, k, lda, ldc) ||
        lwork < applyWork<T>(side, trans, m, n, k, lda, ldc))
        return CUSOLVER_STATUS_INVALID_VALUE;
    const int nq = side == CUBLAS_SIDE_LEFT ? m : n;
    // A contributes the k columns that hold reflectors, each of length nq: for a C of 6 by 4, side
    // left and k = 3, that is 6 by 3.
    const cudahost::DeviceRanges ranges{{A, matrixBytes<T>(nq, k, lda)},
                                        {tau, vectorBytes<T>(k, 1)},
                                        {C, matrixBytes<T>(m, n, ldc)},
                                        {work, vectorBytes<T>(lwork, 1)},
                                        {info, sizeof(int)}};
    const char s = side == CUBLAS_SIDE_LEFT ? 'L' : 'R', t = lapackOp(trans);
    static const std::string name = routine(Lapack<T>::name, isComplex<T>() ? "unmqr" : "ormqr");
    return run(
        handle, name.c_str(),
        [=] {
            *info = Lapack<T>::applyQ(s, t, m, n, k, A, lda, tau, C, ldc, work, lwork);
            return cudaSuccess;
        },
        ranges);
}

// gesvd ---------------------------------------------------------------------

// The workspace for any choice of vectors: the larger of LAPACK's answers
// for all of them and for none.
template <typename T>
int gesvdWork(int m, int n) {
    using H = typename cudahost::library::HostType<T>::type;
    using R = typename RealOf<T>::type;
    int most = 1;
    // The size query is not told which vectors will be wanted, so one size has to do for them all.
    // Both jobs get the same letter in each round, first all vectors and then none.
    for (char job : {'A', 'N'}) {
        H answer{};
        R rwork[1];
        // The arrays are null, as a query does not read them, but the leading dimensions still
        // have to pass LAPACK's checks: for 'A', ldu needs m and ldvt needs n.
        Lapack<T>::gesvd(job, job, m, n, nullptr, maxOne(m), nullptr, nullptr, maxOne(m), nullptr,
                         maxOne(n), reinterpret_cast<T *>(&answer), -1, rwork);
        most = std::max(most, workFromQuery(answer));
    }
    return most;
}

bool validJob(signed char job) { return job == 'A' || job == 'S' || job == 'O' || job == 'N'; }

template <typename T>
cusolverStatus_t gesvdBufferSize(cusolverDnHandle_t handle, int m, int n, int *lwork) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // The platform library decomposes only matrices with at least as many
    // rows as columns.
    if (m < n || n < 0 || !lwork) return CUSOLVER_STATUS_INVALID_VALUE;
    *lwork = gesvdWork<T>(m, n);
    return CUSOLVER_STATUS_SUCCESS;
}

// Singular value decomposition A = U diag(S) VT. S gets min(m, n) real values in descending order,
// and VT holds the right vectors already transposed, conjugated as well for complex types.
template <typename T>
cusolverStatus_t gesvd(cusolverDnHandle_t handle, signed char jobu, signed char jobvt, int m, int n,
                       T *A, int lda, typename RealOf<T>::type *S, T *U, int ldu, T *VT, int ldvt,
                       T *work, int lwork, typename RealOf<T>::type *rwork, int *info) {
    using R = typename RealOf<T>::type;
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // Both jobs cannot be 'O', since each would write its vectors over A. A negative m needs no
    // test of its own: past m < n and n < 0, m >= n >= 0 holds.
    if (!validJob(jobu) || !validJob(jobvt) || (jobu == 'O' && jobvt == 'O') || m < n || n < 0 ||
        lda < maxOne(m))
        return CUSOLVER_STATUS_INVALID_VALUE;
    const int k = std::min(m, n);
    // Columns of U and rows of VT that go to their own arrays. For a 5 by 3 matrix 'A' gives 5 and
    // 3, 'S' gives 3 and 3, and 'O' and 'N' give 0, as the vectors then go into A or nowhere.
    const int uCols = jobu == 'A' ? m : jobu == 'S' ? k : 0;
    const int vtRows = jobvt == 'A' ? n : jobvt == 'S' ? k : 0;
    // ldu and ldvt have to fit the vectors only where some are stored, but LAPACK wants at least 1
    // in either case. For 5 by 3 with jobu 'N' an ldu of 1 passes; with 'S' it has to be 5 or
    // more.
    if ((uCols > 0 && ldu < maxOne(m)) || ldu < 1 || (vtRows > 0 && ldvt < maxOne(vtRows)) ||
        ldvt < 1 || lwork < gesvdWork<T>(m, n))
        return CUSOLVER_STATUS_INVALID_VALUE;
    cudahost::DeviceRanges ranges{
        {A, matrixBytes<T>(m, n, lda)},     {S, vectorBytes<R>(k, 1)},
        {U, matrixBytes<T>(m, uCols, ldu)}, {VT, matrixBytes<T>(vtRows, n, ldvt)},
        {work, vectorBytes<T>(lwork, 1)},   {info, sizeof(int)}};
    // Real types ignore rwork, so a null pointer there must not count as a bad operand. Complex
    // ones need 5 min(m, n) reals, 15 for a 5 by 3 matrix.
    if (isComplex<T>()) ranges.push_back({rwork, vectorBytes<R>(5 * k, 1)});
    static const std::string name = routine(Lapack<T>::name, "gesvd");
    return run(
        handle, name.c_str(),
        [=] {
            // The host library's complex matrix-vector kernel reads one
            // stride past the last element of a reflector stored along a
            // row of A, one column past the matrix, which faults where the
            // allocation ends at a page boundary: the decomposition works on
            // a copy of A with a column of slack.
            const size_t bytes = matrixBytes<T>(m, n, lda);
            // lda = 5 and n = 3 give 20 elements, one column more than A. The casts come before
            // the product, as lda = n = 50000 makes 2500050000, past the range of int.
            std::vector<T> slack(size_t(lda) * (size_t(n) + 1));
            T *const a = slack.data();
            // Copied when the work runs and not at the call, so that results of earlier work on
            // the stream are in A by then.
            std::memcpy(a, A, bytes);
            *info = Lapack<T>::gesvd(char(jobu), char(jobvt), m, n, a, lda, S, U, maxOne(ldu), VT,
                                     maxOne(ldvt), work, lwork, rwork);
            // Brings back what LAPACK leaves in A, which for a job of 'O' is the vectors
            // themselves. It is done whatever info says, so A ends as if it had been decomposed in
            // place.
            std::memcpy(A, a, bytes);
            return cudaSuccess;
        },
        ranges);
}

}  // namespace

extern "C" {

cusolverStatus_t cusolverDnCreate(cusolverDnHandle_t *handle) {
    if (!handle) return CUSOLVER_STATUS_INVALID_VALUE;
    *handle = nullptr;
    auto *h = new cusolverDnContext;
    // On failure the context is released on the spot and the caller's pointer, already null, stays
    // null, so the caller has nothing to destroy.
    if (!cudahost::library::initHandle(h->state)) {
        delete h;
        return CUSOLVER_STATUS_NOT_INITIALIZED;
    }
    *handle = h;
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnDestroy(cusolverDnHandle_t handle) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    delete handle;
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnSetStream(cusolverDnHandle_t handle, cudaStream_t streamId) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    // Read again at each launch: later calls use the new stream, while work already launched stays
    // on the one it was given.
    handle->state.stream = streamId;
    return CUSOLVER_STATUS_SUCCESS;
}

cusolverStatus_t cusolverDnGetStream(cusolverDnHandle_t handle, cudaStream_t *streamId) {
    if (!handle) return CUSOLVER_STATUS_NOT_INITIALIZED;
    if (!streamId) return CUSOLVER_STATUS_INVALID_VALUE;
    *streamId = handle->state.stream;
    return CUSOLVER_STATUS_SUCCESS;
}

// Forwards each public function to the template for its type. The size queries leave the matrix
// parameter unnamed, because the pointer plays no part in the answer. R is the type of S and rwork
// and must agree with RealOf<T>. The routines that apply Q have a macro of their own, since their
// name changes with the type.
#define QL_CUSOLVER_DEFINE_(L, T, R)                                                               \
    cusolverStatus_t cusolverDn##L##getrf_bufferSize(cusolverDnHandle_t handle, int m, int n, T *, \
                                                     int lda, int *Lwork) {                        \
        return getrfBufferSize<T>(handle, m, n, lda, Lwork);                                       \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##getrf(cusolverDnHandle_t handle, int m, int n, T *A, int lda,  \
                                          T *Workspace, int *devIpiv, int *devInfo) {              \
        return getrf<T>(handle, m, n, A, lda, Workspace, devIpiv, devInfo);                        \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##getrs(cusolverDnHandle_t handle, cublasOperation_t trans,      \
                                          int n, int nrhs, const T *A, int lda,                    \
                                          const int *devIpiv, T *B, int ldb, int *devInfo) {       \
        return getrs<T>(handle, trans, n, nrhs, A, lda, devIpiv, B, ldb, devInfo);                 \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##potrf_bufferSize(                                              \
        cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, T *, int lda, int *Lwork) {       \
        return potrfBufferSize<T>(handle, uplo, n, lda, Lwork);                                    \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##potrf(cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, \
                                          T *A, int lda, T *Workspace, int Lwork, int *devInfo) {  \
        return potrf<T>(handle, uplo, n, A, lda, Workspace, Lwork, devInfo);                       \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##geqrf_bufferSize(cusolverDnHandle_t handle, int m, int n, T *, \
                                                     int lda, int *lwork) {                        \
        return geqrfBufferSize<T>(handle, m, n, lda, lwork);                                       \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##geqrf(cusolverDnHandle_t handle, int m, int n, T *A, int lda,  \
                                          T *TAU, T *Workspace, int Lwork, int *devInfo) {         \
        return geqrf<T>(handle, m, n, A, lda, TAU, Workspace, Lwork, devInfo);                     \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##gesvd_bufferSize(cusolverDnHandle_t handle, int m, int n,      \
                                                     int *lwork) {                                 \
        return gesvdBufferSize<T>(handle, m, n, lwork);                                            \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##gesvd(                                                         \
        cusolverDnHandle_t handle, signed char jobu, signed char jobvt, int m, int n, T *A,        \
        int lda, R *S, T *U, int ldu, T *VT, int ldvt, T *work, int lwork, R *rwork, int *info) {  \
        return gesvd<T>(handle, jobu, jobvt, m, n, A, lda, S, U, ldu, VT, ldvt, work, lwork,       \
                        rwork, info);                                                              \
    }
QL_CUSOLVER_DEFINE_(S, float, float)
QL_CUSOLVER_DEFINE_(D, double, double)
QL_CUSOLVER_DEFINE_(C, cuComplex, float)
QL_CUSOLVER_DEFINE_(Z, cuDoubleComplex, double)
#undef QL_CUSOLVER_DEFINE_

#define QL_CUSOLVER_APPLY_DEFINE_(L, NAME, T)                                                      \
    cusolverStatus_t cusolverDn##L##NAME##_bufferSize(                                             \
        cusolverDnHandle_t handle, cublasSideMode_t side, cublasOperation_t trans, int m, int n,   \
        int k, const T *, int lda, const T *, const T *, int ldc, int *lwork) {                    \
        return applyBufferSize<T>(handle, side, trans, m, n, k, lda, ldc, lwork);                  \
    }                                                                                              \
    cusolverStatus_t cusolverDn##L##NAME(cusolverDnHandle_t handle, cublasSideMode_t side,         \
                                         cublasOperation_t trans, int m, int n, int k, const T *A, \
                                         int lda, const T *tau, T *C, int ldc, T *work, int lwork, \
                                         int *devInfo) {                                           \
        return applyQ<T>(handle, side, trans, m, n, k, A, lda, tau, C, ldc, work, lwork, devInfo); \
    }
QL_CUSOLVER_APPLY_DEFINE_(S, ormqr, float)
QL_CUSOLVER_APPLY_DEFINE_(D, ormqr, double)
QL_CUSOLVER_APPLY_DEFINE_(C, unmqr, cuComplex)
QL_CUSOLVER_APPLY_DEFINE_(Z, unmqr, cuDoubleComplex)
#undef QL_CUSOLVER_APPLY_DEFINE_

}  // extern "C"
