// The cuBLAS and dense cuSOLVER handles of the active device, made on first
// use and kept in the device cache, and the status check of their calls.
#pragma once

#include <core/err_common.hpp>

#include <cublas_v2.h>
#include <cusolverDn.h>

namespace cuda {

// The handle of the active device, bound to its stream; made the first time
// it is asked for on that device (a failed creation is tried again by the
// next request).
cublasHandle_t getCublasHandle();
cusolverDnHandle_t getCusolverDnHandle();

// The names of the status values ("UNKNOWN" for a value without one).
const char *cublasErrorString(cublasStatus_t status);
const char *cusolverErrorString(cusolverStatus_t status);

// Throws QlError 998 "CUBLAS Error (<status>): <name>\n", or for a library
// that could not allocate (outOfMemory) 101 "CUBLAS Error (<status>):
// <name>: out of memory\n" with the address-space limit where one is set.
[[noreturn]] void throwLibraryError(const char *funcName, const char *fileName, int line,
                                    int status, const char *name, bool outOfMemory);

}  // namespace cuda

#define QL_CUBLAS_CHECK(CALL)                                                                     \
    do {                                                                                          \
        const cublasStatus_t ql_status_ = (CALL);                                                 \
        if (ql_status_ != CUBLAS_STATUS_SUCCESS)                                                  \
            ::cuda::throwLibraryError(                                                            \
                __PRETTY_FUNCTION__, QL_FILE_, __LINE__, static_cast<int>(ql_status_),            \
                ::cuda::cublasErrorString(ql_status_), ql_status_ == CUBLAS_STATUS_ALLOC_FAILED); \
    } while (0)

#define QL_CUSOLVER_CHECK(CALL)                                                    \
    do {                                                                           \
        const cusolverStatus_t ql_status_ = (CALL);                                \
        if (ql_status_ != CUSOLVER_STATUS_SUCCESS)                                 \
            ::cuda::throwLibraryError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__,     \
                                      static_cast<int>(ql_status_),                \
                                      ::cuda::cusolverErrorString(ql_status_),     \
                                      ql_status_ == CUSOLVER_STATUS_ALLOC_FAILED); \
    } while (0)
