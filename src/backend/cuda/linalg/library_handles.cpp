// One cuBLAS and one cuSOLVER handle per device, each bound to its device's
// stream so that library work is ordered with the library's kernels by the
// stream alone. The handles live in the device cache, keyed by the stream
// they are bound to: a device whose stream was made anew (after a reset of
// the device manager) gets a handle bound to the new one, and the handle of
// the old stream leaves the table. A failed creation caches nothing, so the
// next request tries again.
#include <linalg/library_handles.hpp>

#include <core/DeviceCache.hpp>
#include <core/address_space.hpp>
#include <device_manager.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace cuda {
namespace {

struct CublasHolder {
    static constexpr const char *kName = "cublas handles";
    cublasHandle_t handle = nullptr;
    explicit CublasHolder(cudaStream_t stream) {
        QL_CUBLAS_CHECK(cublasCreate(&handle));
        const cublasStatus_t bound = cublasSetStream(handle, stream);
        if (bound != CUBLAS_STATUS_SUCCESS) {
            cublasDestroy(handle);
            QL_CUBLAS_CHECK(bound);
        }
    }
    ~CublasHolder() { cublasDestroy(handle); }
    CublasHolder(const CublasHolder &) = delete;
    CublasHolder &operator=(const CublasHolder &) = delete;
};

struct CusolverHolder {
    static constexpr const char *kName = "cusolver handles";
    cusolverDnHandle_t handle = nullptr;
    explicit CusolverHolder(cudaStream_t stream) {
        QL_CUSOLVER_CHECK(cusolverDnCreate(&handle));
        const cusolverStatus_t bound = cusolverDnSetStream(handle, stream);
        if (bound != CUSOLVER_STATUS_SUCCESS) {
            cusolverDnDestroy(handle);
            QL_CUSOLVER_CHECK(bound);
        }
    }
    ~CusolverHolder() { cusolverDnDestroy(handle); }
    CusolverHolder(const CusolverHolder &) = delete;
    CusolverHolder &operator=(const CusolverHolder &) = delete;
};

// The handle of the active device and its current stream, made on first
// use. One slot per device: the handle of a stream that was replaced is
// evicted by the next.
template <typename Holder>
auto handleOfActiveDevice() {
    using Cache = common::DeviceCache<int, std::unique_ptr<Holder>, std::uintptr_t>;
    static auto *handles = new Cache(Holder::kName, common::CachePolicy::firstInFirstOut(1));
    const int device = activeDeviceIndex();
    const cudaStream_t stream = deviceStream(device);
    return (*handles->get(device, reinterpret_cast<std::uintptr_t>(stream),
                          [&] { return std::make_unique<Holder>(stream); }))
        ->handle;
}

}  // namespace

cublasHandle_t getCublasHandle() { return handleOfActiveDevice<CublasHolder>(); }

cusolverDnHandle_t getCusolverDnHandle() { return handleOfActiveDevice<CusolverHolder>(); }

const char *cublasErrorString(cublasStatus_t status) {
    switch (static_cast<int>(status)) {
        case 0:
            return "CUBLAS_STATUS_SUCCESS";
        case 1:
            return "CUBLAS_STATUS_NOT_INITIALIZED";
        case 3:
            return "CUBLAS_STATUS_ALLOC_FAILED";
        case 7:
            return "CUBLAS_STATUS_INVALID_VALUE";
        case 8:
            return "CUBLAS_STATUS_ARCH_MISMATCH";
        case 11:
            return "CUBLAS_STATUS_MAPPING_ERROR";
        case 13:
            return "CUBLAS_STATUS_EXECUTION_FAILED";
        case 14:
            return "CUBLAS_STATUS_INTERNAL_ERROR";
        case 15:
            return "CUBLAS_STATUS_NOT_SUPPORTED";
        default:
            return "UNKNOWN";
    }
}

const char *cusolverErrorString(cusolverStatus_t status) {
    switch (static_cast<int>(status)) {
        case 0:
            return "CUSOLVER_STATUS_SUCCESS";
        case 1:
            return "CUSOLVER_STATUS_NOT_INITIALIZED";
        case 2:
            return "CUSOLVER_STATUS_ALLOC_FAILED";
        case 3:
            return "CUSOLVER_STATUS_INVALID_VALUE";
        case 4:
            return "CUSOLVER_STATUS_ARCH_MISMATCH";
        case 5:
            return "CUSOLVER_STATUS_MAPPING_ERROR";
        case 6:
            return "CUSOLVER_STATUS_EXECUTION_FAILED";
        case 7:
            return "CUSOLVER_STATUS_INTERNAL_ERROR";
        case 8:
            return "CUSOLVER_STATUS_MATRIX_TYPE_NOT_SUPPORTED";
        case 9:
            return "CUSOLVER_STATUS_NOT_SUPPORTED";
        case 10:
            return "CUSOLVER_STATUS_ZERO_PIVOT";
        case 11:
            return "CUSOLVER_STATUS_INVALID_LICENSE";
        default:
            return "UNKNOWN";
    }
}

void throwLibraryError(const char *funcName, const char *fileName, int line, int status,
                       const char *name, bool outOfMemory) {
    const std::string memory = outOfMemory ? ": out of memory" + common::addressLimitNote() : "";
    char message[1024];
    std::snprintf(message, sizeof(message), "CUBLAS Error (%d): %s%s\n", status, name,
                  memory.c_str());
    throw common::QlError(funcName, fileName, line, message,
                          outOfMemory ? QL_ERR_OUT_OF_MEMORY : QL_ERR_INTERNAL);
}

}  // namespace cuda
