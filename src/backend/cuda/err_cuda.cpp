/*
 * Turns a failed runtime status into a thrown QlError. The status alone picks the error code,
 * while the text comes from the runtime's last error, so the two may describe different failures.
 * The shorter throwCudaError reads that last error and hands over to the longer one, which builds
 * the message.
 */
#include "err_cuda.hpp"

#include <core/address_space.hpp>

#include <cstdio>

namespace cuda {

// The default also catches cudaSuccess, so callers test for failure first.
ql_err cudaStatusCode(cudaError_t status) {
    switch (status) {
        case cudaErrorMemoryAllocation:
            return QL_ERR_OUT_OF_MEMORY;
        case cudaErrorDevicesUnavailable:
            return QL_ERR_DRIVER_UNAVAILABLE;
        default:
            return QL_ERR_INTERNAL;
    }
}

void throwCudaError(const char *funcName, const char *fileName, int line, cudaError_t status) {
    throwCudaError(funcName, fileName, line, status, cudaGetLastError(), "");
}

void throwCudaError(const char *funcName, const char *fileName, int line, cudaError_t status,
                    cudaError_t last, const std::string &detail) {
    const ql_err code = cudaStatusCode(status);
    // Where the host's memory is the device's (the stand-in's devices), a
    // lack of memory may be the address-space limit's.
    const std::string limit = code == QL_ERR_OUT_OF_MEMORY ? common::addressLimitNote() : "";
    // snprintf cuts the text to 1023 characters, so an overlong detail costs the address-limit
    // note and the newline first.
    char message[1024];
    std::snprintf(message, sizeof(message), "CUDA Error (%d): %s%s%s%s\n", static_cast<int>(status),
                  cudaGetErrorString(last), detail.empty() ? "" : ": ", detail.c_str(),
                  limit.c_str());
    throw common::QlError(funcName, fileName, line, message, code);
}

}  // namespace cuda
