// The part of the dense solver library interface of the CUDA platform that
// Quelor calls: handles bound to a stream, the status codes, and for the four
// floating types (S, D, C, Z) the LU, Cholesky, QR and singular value
// routines with their workspace-size queries. Matrices, workspaces, pivots
// and the one-word status (`devInfo`: 0, a positive LAPACK result, or minus
// the position of an invalid argument) are device memory. Implemented on the
// host over LAPACKE (platform/cuda-host/linalg).
#pragma once

#include "cublas_api.h"

typedef enum {
    CUSOLVER_STATUS_SUCCESS = 0,
    CUSOLVER_STATUS_NOT_INITIALIZED = 1,
    CUSOLVER_STATUS_ALLOC_FAILED = 2,
    CUSOLVER_STATUS_INVALID_VALUE = 3,
    CUSOLVER_STATUS_ARCH_MISMATCH = 4,
    CUSOLVER_STATUS_MAPPING_ERROR = 5,
    CUSOLVER_STATUS_EXECUTION_FAILED = 6,
    CUSOLVER_STATUS_INTERNAL_ERROR = 7,
    CUSOLVER_STATUS_MATRIX_TYPE_NOT_SUPPORTED = 8,
    CUSOLVER_STATUS_NOT_SUPPORTED = 9,
    CUSOLVER_STATUS_ZERO_PIVOT = 10,
    CUSOLVER_STATUS_INVALID_LICENSE = 11
} cusolverStatus_t;

struct cusolverDnContext;
typedef struct cusolverDnContext *cusolverDnHandle_t;

extern "C" {

cusolverStatus_t cusolverDnCreate(cusolverDnHandle_t *handle);
cusolverStatus_t cusolverDnDestroy(cusolverDnHandle_t handle);
cusolverStatus_t cusolverDnSetStream(cusolverDnHandle_t handle, cudaStream_t streamId);
cusolverStatus_t cusolverDnGetStream(cusolverDnHandle_t handle, cudaStream_t *streamId);

// R is the real type of T (the type of singular values and of rwork).
#define QL_CUSOLVER_ROUTINES_(L, T, R)                                                             \
    cusolverStatus_t cusolverDn##L##getrf_bufferSize(cusolverDnHandle_t handle, int m, int n,      \
                                                     T *A, int lda, int *Lwork);                   \
    cusolverStatus_t cusolverDn##L##getrf(cusolverDnHandle_t handle, int m, int n, T *A, int lda,  \
                                          T *Workspace, int *devIpiv, int *devInfo);               \
    cusolverStatus_t cusolverDn##L##getrs(cusolverDnHandle_t handle, cublasOperation_t trans,      \
                                          int n, int nrhs, const T *A, int lda,                    \
                                          const int *devIpiv, T *B, int ldb, int *devInfo);        \
    cusolverStatus_t cusolverDn##L##potrf_bufferSize(                                              \
        cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, T *A, int lda, int *Lwork);       \
    cusolverStatus_t cusolverDn##L##potrf(cusolverDnHandle_t handle, cublasFillMode_t uplo, int n, \
                                          T *A, int lda, T *Workspace, int Lwork, int *devInfo);   \
    cusolverStatus_t cusolverDn##L##geqrf_bufferSize(cusolverDnHandle_t handle, int m, int n,      \
                                                     T *A, int lda, int *lwork);                   \
    cusolverStatus_t cusolverDn##L##geqrf(cusolverDnHandle_t handle, int m, int n, T *A, int lda,  \
                                          T *TAU, T *Workspace, int Lwork, int *devInfo);          \
    cusolverStatus_t cusolverDn##L##gesvd_bufferSize(cusolverDnHandle_t handle, int m, int n,      \
                                                     int *lwork);                                  \
    cusolverStatus_t cusolverDn##L##gesvd(                                                         \
        cusolverDnHandle_t handle, signed char jobu, signed char jobvt, int m, int n, T *A,        \
        int lda, R *S, T *U, int ldu, T *VT, int ldvt, T *work, int lwork, R *rwork, int *info);
QL_CUSOLVER_ROUTINES_(S, float, float)
QL_CUSOLVER_ROUTINES_(D, double, double)
QL_CUSOLVER_ROUTINES_(C, cuComplex, float)
QL_CUSOLVER_ROUTINES_(Z, cuDoubleComplex, double)
#undef QL_CUSOLVER_ROUTINES_

// Applying Q of a QR factorization: ormqr for the real types, unmqr for the
// complex ones.
#define QL_CUSOLVER_APPLY_Q_(L, NAME, T)                                                           \
    cusolverStatus_t cusolverDn##L##NAME##_bufferSize(                                             \
        cusolverDnHandle_t handle, cublasSideMode_t side, cublasOperation_t trans, int m, int n,   \
        int k, const T *A, int lda, const T *tau, const T *C, int ldc, int *lwork);                \
    cusolverStatus_t cusolverDn##L##NAME(cusolverDnHandle_t handle, cublasSideMode_t side,         \
                                         cublasOperation_t trans, int m, int n, int k, const T *A, \
                                         int lda, const T *tau, T *C, int ldc, T *work, int lwork, \
                                         int *devInfo);
QL_CUSOLVER_APPLY_Q_(S, ormqr, float)
QL_CUSOLVER_APPLY_Q_(D, ormqr, double)
QL_CUSOLVER_APPLY_Q_(C, unmqr, cuComplex)
QL_CUSOLVER_APPLY_Q_(Z, unmqr, cuDoubleComplex)
#undef QL_CUSOLVER_APPLY_Q_

}  // extern "C"
