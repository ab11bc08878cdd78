// The BLAS stand-in over CBLAS: argument checks as the platform library
// makes them (an invalid one gives CUBLAS_STATUS_INVALID_VALUE and no work),
// then the routine runs as library work on the handle's stream, in stream
// order and queued in the asynchronous mode; operands that are not device
// memory fault as they would on a device. Scalars are read at the call.
#include <cublas_v2.h>

#include <cblas.h>

#include <complex>

#include "cudahost/launch.hpp"
#include "library_call.hpp"

// The object behind a cublasHandle_t. Its stream is read when a routine is launched, so changing
// it affects later calls and not work already queued.
struct cublasContext {
    cudahost::library::HandleState state;
};

namespace {

using cudahost::DeviceRange;
using cudahost::library::host;
using cudahost::library::matrixBytes;
using cudahost::library::vectorBytes;

// The value comes through a C interface and can lie outside the three operations. The check has to
// precede cblasOp, which turns anything but N and T into a conjugate transpose.
bool validOp(cublasOperation_t op) {
    return op == CUBLAS_OP_N || op == CUBLAS_OP_T || op == CUBLAS_OP_C;
}

CBLAS_TRANSPOSE cblasOp(cublasOperation_t op) {
    return op == CUBLAS_OP_N ? CblasNoTrans : op == CUBLAS_OP_T ? CblasTrans : CblasConjTrans;
}

// Smallest leading dimension for a number of rows: BLAS wants at least 1 even for an empty matrix,
// so 0 gives 1 and 5 stays 5.
long long maxOne(long long v) { return v < 1 ? 1 : v; }

// Common end of gemm, gemv and trsm, reached once the arguments are checked. A launch error of
// whatever kind comes back as CUBLAS_STATUS_EXECUTION_FAILED; the cudaError_t itself is not passed
// on.
cublasStatus_t run(cublasHandle_t handle, const char *name, cudahost::LibraryWork work,
                   const cudahost::DeviceRanges &ranges) {
    // Asked before the launch, so a refusal leaves nothing queued and the output untouched.
    if (!cudahost::library::hostLibraryHasRoom()) return CUBLAS_STATUS_ALLOC_FAILED;
    // The ranges have to name the memory the work will touch, since the pointers captured inside
    // the lambda cannot be seen from outside it.
    const cudaError_t status = cudahost::launchLibraryWork(
        name, handle->state.stream, cudahost::library::countedLibraryWork(std::move(work)), ranges);
    return status == cudaSuccess ? CUBLAS_STATUS_SUCCESS : CUBLAS_STATUS_EXECUTION_FAILED;
}

// The CBLAS routines of one element type.
template <typename T>
struct Cblas;

// The name strings match the functions that QL_CUBLAS_DEFINE_ defines for the same type. The real
// CBLAS routines take their scalars by value, so float and double cannot share the macro used for
// the complex types.
template <>
struct Cblas<float> {
    static constexpr const char *gemm = "cublasSgemm_v2";
    static constexpr const char *gemv = "cublasSgemv_v2";
    static constexpr const char *trsm = "cublasStrsm_v2";
    static void doGemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, float alpha,
                       const float *A, int lda, const float *B, int ldb, float beta, float *C,
                       int ldc) {
        cblas_sgemm(CblasColMajor, ta, tb, m, n, k, alpha, A, lda, B, ldb, beta, C, ldc);
    }
    static void doGemv(CBLAS_TRANSPOSE t, int m, int n, float alpha, const float *A, int lda,
                       const float *x, int incx, float beta, float *y, int incy) {
        cblas_sgemv(CblasColMajor, t, m, n, alpha, A, lda, x, incx, beta, y, incy);
    }
    static void doTrsm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, CBLAS_DIAG d, int m, int n,
                       float alpha, const float *A, int lda, float *B, int ldb) {
        cblas_strsm(CblasColMajor, s, u, t, d, m, n, alpha, A, lda, B, ldb);
    }
};

template <>
struct Cblas<double> {
    static constexpr const char *gemm = "cublasDgemm_v2";
    static constexpr const char *gemv = "cublasDgemv_v2";
    static constexpr const char *trsm = "cublasDtrsm_v2";
    static void doGemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, double alpha,
                       const double *A, int lda, const double *B, int ldb, double beta, double *C,
                       int ldc) {
        cblas_dgemm(CblasColMajor, ta, tb, m, n, k, alpha, A, lda, B, ldb, beta, C, ldc);
    }
    static void doGemv(CBLAS_TRANSPOSE t, int m, int n, double alpha, const double *A, int lda,
                       const double *x, int incx, double beta, double *y, int incy) {
        cblas_dgemv(CblasColMajor, t, m, n, alpha, A, lda, x, incx, beta, y, incy);
    }
    static void doTrsm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, CBLAS_DIAG d, int m, int n,
                       double alpha, const double *A, int lda, double *B, int ldb) {
        cblas_dtrsm(CblasColMajor, s, u, t, d, m, n, alpha, A, lda, B, ldb);
    }
};

// The complex routines take their scalars and arrays by address.
#define QL_COMPLEX_CBLAS_(T, L, NAME)                                                            \
    template <>                                                                                  \
    struct Cblas<T> {                                                                            \
        static constexpr const char *gemm = "cublas" NAME "gemm_v2";                             \
        static constexpr const char *gemv = "cublas" NAME "gemv_v2";                             \
        static constexpr const char *trsm = "cublas" NAME "trsm_v2";                             \
        static void doGemm(CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m, int n, int k, T alpha, \
                           const T *A, int lda, const T *B, int ldb, T beta, T *C, int ldc) {    \
            cblas_##L##gemm(CblasColMajor, ta, tb, m, n, k, &alpha, A, lda, B, ldb, &beta, C,    \
                            ldc);                                                                \
        }                                                                                        \
        static void doGemv(CBLAS_TRANSPOSE t, int m, int n, T alpha, const T *A, int lda,        \
                           const T *x, int incx, T beta, T *y, int incy) {                       \
            cblas_##L##gemv(CblasColMajor, t, m, n, &alpha, A, lda, x, incx, &beta, y, incy);    \
        }                                                                                        \
        static void doTrsm(CBLAS_SIDE s, CBLAS_UPLO u, CBLAS_TRANSPOSE t, CBLAS_DIAG d, int m,   \
                           int n, T alpha, const T *A, int lda, T *B, int ldb) {                 \
            cblas_##L##trsm(CblasColMajor, s, u, t, d, m, n, &alpha, A, lda, B, ldb);            \
        }                                                                                        \
    };
// The lower-case letter picks the CBLAS function and the string the public name: here cblas_cgemm
// and cublasCgemm_v2.
QL_COMPLEX_CBLAS_(cuComplex, c, "C")
QL_COMPLEX_CBLAS_(cuDoubleComplex, z, "Z")
#undef QL_COMPLEX_CBLAS_

template <typename T>
cublasStatus_t gemm(cublasHandle_t handle, cublasOperation_t transa, cublasOperation_t transb,
                    int m, int n, int k, const T *alpha, const T *A, int lda, const T *B, int ldb,
                    const T *beta, T *C, int ldc) {
    if (!handle) return CUBLAS_STATUS_NOT_INITIALIZED;
    if (!validOp(transa) || !validOp(transb) || m < 0 || n < 0 || k < 0)
        return CUBLAS_STATUS_INVALID_VALUE;
    // Shapes of A and B as stored, before the operation: op(A) is m by k and op(B) is k by n. With
    // m = 2, n = 3, k = 5 and both transposed, A is 5 by 2 and B is 3 by 5, so lda must be at
    // least 5 and ldb at least 3.
    const long long aRows = transa == CUBLAS_OP_N ? m : k, aCols = transa == CUBLAS_OP_N ? k : m;
    const long long bRows = transb == CUBLAS_OP_N ? k : n, bCols = transb == CUBLAS_OP_N ? n : k;
    if (lda < maxOne(aRows) || ldb < maxOne(bRows) || ldc < maxOne(m))
        return CUBLAS_STATUS_INVALID_VALUE;
    // Null scalars are an error even for an empty result, since this test precedes the quick
    // return.
    if (!alpha || !beta) return CUBLAS_STATUS_INVALID_VALUE;
    // C has no elements to write. k == 0 does not return here: the product is then zero, but C
    // still has to be scaled by beta.
    if (m == 0 || n == 0) return CUBLAS_STATUS_SUCCESS;
    // The lambda captures these copies. Queued work may run after the call has returned, when the
    // caller's scalars may be gone.
    const T a = *alpha, b = *beta;
    cudahost::DeviceRanges ranges{{C, matrixBytes<T>(m, n, ldc)}};
    // With k == 0 BLAS does not reference A and B, so their pointers must not be checked as
    // operands.
    if (k > 0) {
        ranges.push_back({A, matrixBytes<T>(aRows, aCols, lda)});
        ranges.push_back({B, matrixBytes<T>(bRows, bCols, ldb)});
    }
    return run(
        handle, Cblas<T>::gemm,
        [=] {
            // The capture copies pointers and sizes, not the matrices, so the arrays have to stay
            // allocated until the work has run.
            Cblas<T>::doGemm(cblasOp(transa), cblasOp(transb), m, n, k, a, A, lda, B, ldb, b, C,
                             ldc);
            return cudaSuccess;
        },
        ranges);
}

template <typename T>
cublasStatus_t gemv(cublasHandle_t handle, cublasOperation_t trans, int m, int n, const T *alpha,
                    const T *A, int lda, const T *x, int incx, const T *beta, T *y, int incy) {
    if (!handle) return CUBLAS_STATUS_NOT_INITIALIZED;
    // m and n give the stored shape of A, so lda is checked against m whatever the operation,
    // unlike in gemm. A zero step is refused; a negative one passes, and BLAS then walks the
    // vector from its far end.
    if (!validOp(trans) || m < 0 || n < 0 || lda < maxOne(m) || incx == 0 || incy == 0)
        return CUBLAS_STATUS_INVALID_VALUE;
    if (!alpha || !beta) return CUBLAS_STATUS_INVALID_VALUE;
    if (m == 0 || n == 0) return CUBLAS_STATUS_SUCCESS;
    // The operation swaps the vector lengths: with m = 4 and n = 3, N takes x of 3 and y of 4,
    // while T and C take x of 4 and y of 3.
    const long long xLength = trans == CUBLAS_OP_N ? n : m, yLength = trans == CUBLAS_OP_N ? m : n;
    const T a = *alpha, b = *beta;
    const cudahost::DeviceRanges ranges{{A, matrixBytes<T>(m, n, lda)},
                                        {x, vectorBytes<T>(xLength, incx)},
                                        {y, vectorBytes<T>(yLength, incy)}};
    return run(
        handle, Cblas<T>::gemv,
        [=] {
            Cblas<T>::doGemv(cblasOp(trans), m, n, a, A, lda, x, incx, b, y, incy);
            return cudaSuccess;
        },
        ranges);
}

// Solves op(A) X = alpha B, or X op(A) = alpha B for the right side, and overwrites B with X.
template <typename T>
cublasStatus_t trsm(cublasHandle_t handle, cublasSideMode_t side, cublasFillMode_t uplo,
                    cublasOperation_t trans, cublasDiagType_t diag, int m, int n, const T *alpha,
                    const T *A, int lda, T *B, int ldb) {
    if (!handle) return CUBLAS_STATUS_NOT_INITIALIZED;
    const bool left = side == CUBLAS_SIDE_LEFT;
    // Each enumeration is compared with its known values, because the lambda maps them with
    // two-way choices that would take a stray value for right, lower or non-unit.
    if ((!left && side != CUBLAS_SIDE_RIGHT) ||
        (uplo != CUBLAS_FILL_MODE_LOWER && uplo != CUBLAS_FILL_MODE_UPPER) || !validOp(trans) ||
        (diag != CUBLAS_DIAG_NON_UNIT && diag != CUBLAS_DIAG_UNIT) || m < 0 || n < 0)
        return CUBLAS_STATUS_INVALID_VALUE;
    // A is square and its order follows the side: with m = 4 and n = 2 it is 4 by 4 on the left
    // and 2 by 2 on the right. ldb depends on m alone.
    const long long order = left ? m : n;
    if (lda < maxOne(order) || ldb < maxOne(m) || !alpha) return CUBLAS_STATUS_INVALID_VALUE;
    if (m == 0 || n == 0) return CUBLAS_STATUS_SUCCESS;
    const T a = *alpha;
    const cudahost::DeviceRanges ranges{{A, matrixBytes<T>(order, order, lda)},
                                        {B, matrixBytes<T>(m, n, ldb)}};
    return run(
        handle, Cblas<T>::trsm,
        [=] {
            Cblas<T>::doTrsm(left ? CblasLeft : CblasRight,
                             uplo == CUBLAS_FILL_MODE_UPPER ? CblasUpper : CblasLower,
                             cblasOp(trans), diag == CUBLAS_DIAG_UNIT ? CblasUnit : CblasNonUnit, m,
                             n, a, A, lda, B, ldb);
            return cudaSuccess;
        },
        ranges);
}

}  // namespace

extern "C" {

cublasStatus_t cublasCreate_v2(cublasHandle_t *handle) {
    if (!handle) return CUBLAS_STATUS_INVALID_VALUE;
    *handle = nullptr;
    auto *h = new cublasContext;
    // The caller's pointer was cleared first, so a failed start leaves a null handle, which the
    // other calls refuse, and not an indeterminate one.
    if (!cudahost::library::initHandle(h->state)) {
        delete h;
        return CUBLAS_STATUS_NOT_INITIALIZED;
    }
    *handle = h;
    return CUBLAS_STATUS_SUCCESS;
}

cublasStatus_t cublasDestroy_v2(cublasHandle_t handle) {
    if (!handle) return CUBLAS_STATUS_NOT_INITIALIZED;
    // The queued lambdas capture no handle, so work launched earlier does not read the deleted
    // object.
    delete handle;
    return CUBLAS_STATUS_SUCCESS;
}

cublasStatus_t cublasSetStream_v2(cublasHandle_t handle, cudaStream_t streamId) {
    if (!handle) return CUBLAS_STATUS_NOT_INITIALIZED;
    handle->state.stream = streamId;
    return CUBLAS_STATUS_SUCCESS;
}

cublasStatus_t cublasGetStream_v2(cublasHandle_t handle, cudaStream_t *streamId) {
    if (!handle) return CUBLAS_STATUS_NOT_INITIALIZED;
    if (!streamId) return CUBLAS_STATUS_INVALID_VALUE;
    *streamId = handle->state.stream;
    return CUBLAS_STATUS_SUCCESS;
}

// Templates cannot have C linkage, so each element type gets plain functions that forward their
// arguments unchanged; the checks stay in the templates.
#define QL_CUBLAS_DEFINE_(L, T)                                                                 \
    cublasStatus_t cublas##L##gemm_v2(cublasHandle_t handle, cublasOperation_t transa,          \
                                      cublasOperation_t transb, int m, int n, int k,            \
                                      const T *alpha, const T *A, int lda, const T *B, int ldb, \
                                      const T *beta, T *C, int ldc) {                           \
        return gemm<T>(handle, transa, transb, m, n, k, alpha, A, lda, B, ldb, beta, C, ldc);   \
    }                                                                                           \
    cublasStatus_t cublas##L##gemv_v2(cublasHandle_t handle, cublasOperation_t trans, int m,    \
                                      int n, const T *alpha, const T *A, int lda, const T *x,   \
                                      int incx, const T *beta, T *y, int incy) {                \
        return gemv<T>(handle, trans, m, n, alpha, A, lda, x, incx, beta, y, incy);             \
    }                                                                                           \
    cublasStatus_t cublas##L##trsm_v2(cublasHandle_t handle, cublasSideMode_t side,             \
                                      cublasFillMode_t uplo, cublasOperation_t trans,           \
                                      cublasDiagType_t diag, int m, int n, const T *alpha,      \
                                      const T *A, int lda, T *B, int ldb) {                     \
        return trsm<T>(handle, side, uplo, trans, diag, m, n, alpha, A, lda, B, ldb);           \
    }
// A type listed here needs a Cblas specialization, or the instantiation does not compile.
QL_CUBLAS_DEFINE_(S, float)
QL_CUBLAS_DEFINE_(D, double)
QL_CUBLAS_DEFINE_(C, cuComplex)
QL_CUBLAS_DEFINE_(Z, cuDoubleComplex)
#undef QL_CUBLAS_DEFINE_

}  // extern "C"
