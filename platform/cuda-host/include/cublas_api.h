// The part of the BLAS library interface of the CUDA platform that Quelor
// calls: handles bound to a stream, the status codes and the enumerations of
// its routines, and the matrix products and triangular solves of the four
// floating types (second-generation entry points, names ending in _v2).
// Scalars (alpha, beta) are host values; matrices are column-major device
// memory. Implemented on the host over CBLAS (platform/cuda-host/linalg).
#pragma once

#include "cuComplex.h"
#include "cuda_runtime_api.h"

typedef enum {
    CUBLAS_STATUS_SUCCESS = 0,
    CUBLAS_STATUS_NOT_INITIALIZED = 1,
    CUBLAS_STATUS_ALLOC_FAILED = 3,
    CUBLAS_STATUS_INVALID_VALUE = 7,
    CUBLAS_STATUS_ARCH_MISMATCH = 8,
    CUBLAS_STATUS_MAPPING_ERROR = 11,
    CUBLAS_STATUS_EXECUTION_FAILED = 13,
    CUBLAS_STATUS_INTERNAL_ERROR = 14,
    CUBLAS_STATUS_NOT_SUPPORTED = 15,
    CUBLAS_STATUS_LICENSE_ERROR = 16
} cublasStatus_t;

typedef enum { CUBLAS_FILL_MODE_LOWER = 0, CUBLAS_FILL_MODE_UPPER = 1 } cublasFillMode_t;
typedef enum { CUBLAS_DIAG_NON_UNIT = 0, CUBLAS_DIAG_UNIT = 1 } cublasDiagType_t;
typedef enum { CUBLAS_SIDE_LEFT = 0, CUBLAS_SIDE_RIGHT = 1 } cublasSideMode_t;
typedef enum { CUBLAS_OP_N = 0, CUBLAS_OP_T = 1, CUBLAS_OP_C = 2 } cublasOperation_t;

struct cublasContext;
typedef struct cublasContext *cublasHandle_t;

extern "C" {

cublasStatus_t cublasCreate_v2(cublasHandle_t *handle);
cublasStatus_t cublasDestroy_v2(cublasHandle_t handle);
cublasStatus_t cublasSetStream_v2(cublasHandle_t handle, cudaStream_t streamId);
cublasStatus_t cublasGetStream_v2(cublasHandle_t handle, cudaStream_t *streamId);

#define QL_CUBLAS_ROUTINES_(L, T)                                                               \
    cublasStatus_t cublas##L##gemm_v2(cublasHandle_t handle, cublasOperation_t transa,          \
                                      cublasOperation_t transb, int m, int n, int k,            \
                                      const T *alpha, const T *A, int lda, const T *B, int ldb, \
                                      const T *beta, T *C, int ldc);                            \
    cublasStatus_t cublas##L##gemv_v2(cublasHandle_t handle, cublasOperation_t trans, int m,    \
                                      int n, const T *alpha, const T *A, int lda, const T *x,   \
                                      int incx, const T *beta, T *y, int incy);                 \
    cublasStatus_t cublas##L##trsm_v2(cublasHandle_t handle, cublasSideMode_t side,             \
                                      cublasFillMode_t uplo, cublasOperation_t trans,           \
                                      cublasDiagType_t diag, int m, int n, const T *alpha,      \
                                      const T *A, int lda, T *B, int ldb);
QL_CUBLAS_ROUTINES_(S, float)
QL_CUBLAS_ROUTINES_(D, double)
QL_CUBLAS_ROUTINES_(C, cuComplex)
QL_CUBLAS_ROUTINES_(Z, cuDoubleComplex)
#undef QL_CUBLAS_ROUTINES_

}  // extern "C"
