// The status check of CUDA runtime calls: a non-zero status becomes a QlError
// with the runtime's text and a code that tells memory exhaustion (101) and
// unavailable devices (102) from every other failure (998).
#pragma once

#include <core/err_common.hpp>

#include <cuda_runtime.h>

#include <string>

namespace cuda {

// 101 for cudaErrorMemoryAllocation, 102 for cudaErrorDevicesUnavailable,
// 998 for every other non-zero status.
ql_err cudaStatusCode(cudaError_t status);

// Throws the QlError of a failed runtime call. The message is
// "CUDA Error (<status>): <text of the runtime's last error>\n"; reading the
// last error also clears it.
[[noreturn]] void throwCudaError(const char *funcName, const char *fileName, int line,
                                 cudaError_t status);

// The same for a last error already read (last), with detail (what the
// caller knows of the failure) after the runtime's text:
// "CUDA Error (<status>): <text of last>: <detail>\n".
[[noreturn]] void throwCudaError(const char *funcName, const char *fileName, int line,
                                 cudaError_t status, cudaError_t last, const std::string &detail);

}  // namespace cuda

#define QL_CUDA_CHECK(CALL)                                                                 \
    do {                                                                                    \
        const cudaError_t ql_cuda_status_ = (CALL);                                         \
        if (ql_cuda_status_ != cudaSuccess) {                                               \
            cuda::throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, ql_cuda_status_); \
        }                                                                                   \
    } while (0)
