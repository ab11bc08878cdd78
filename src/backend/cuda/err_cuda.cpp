#include "err_cuda.hpp"

#include <cstdio>

namespace cuda {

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
    char message[1024];
    std::snprintf(message, sizeof(message), "CUDA Error (%d): %s%s%s\n", static_cast<int>(status),
                  cudaGetErrorString(last), detail.empty() ? "" : ": ", detail.c_str());
    throw common::QlError(funcName, fileName, line, message, cudaStatusCode(status));
}

}  // namespace cuda
