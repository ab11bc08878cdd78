// One cuBLAS and one cuSOLVER handle per device index (16 slots each, as the
// device manager keeps 16 streams), each bound to its device's stream so
// that library work is ordered with the library's kernels by the stream
// alone. A slot is filled once and kept until process exit; the tables are
// guarded, so host threads may ask at once.
#include <linalg/library_handles.hpp>

#include <device_manager.hpp>

#include <cstdio>
#include <memory>
#include <mutex>

namespace cuda {
namespace {

constexpr int kSlots = 16;

struct CublasHolder {
    cublasHandle_t handle = nullptr;
    cudaStream_t stream = nullptr;
    CublasHolder() {
        QL_CUBLAS_CHECK(cublasCreate(&handle));
        try {
            bind(deviceStream(activeDeviceIndex()));
        } catch (...) {
            cublasDestroy(handle);
            throw;
        }
    }
    void bind(cudaStream_t s) {
        QL_CUBLAS_CHECK(cublasSetStream(handle, s));
        stream = s;
    }
    ~CublasHolder() { cublasDestroy(handle); }
    CublasHolder(const CublasHolder &) = delete;
    CublasHolder &operator=(const CublasHolder &) = delete;
};

struct CusolverHolder {
    cusolverDnHandle_t handle = nullptr;
    cudaStream_t stream = nullptr;
    CusolverHolder() {
        QL_CUSOLVER_CHECK(cusolverDnCreate(&handle));
        try {
            bind(deviceStream(activeDeviceIndex()));
        } catch (...) {
            cusolverDnDestroy(handle);
            throw;
        }
    }
    void bind(cudaStream_t s) {
        QL_CUSOLVER_CHECK(cusolverDnSetStream(handle, s));
        stream = s;
    }
    ~CusolverHolder() { cusolverDnDestroy(handle); }
    CusolverHolder(const CusolverHolder &) = delete;
    CusolverHolder &operator=(const CusolverHolder &) = delete;
};

// The slot of the active device, filled on first use.
template <typename Holder>
auto handleOfActiveDevice() {
    static std::mutex mutex;
    static std::unique_ptr<Holder> slots[kSlots];
    const int device = activeDeviceIndex();
    if (device < 0 || device >= kSlots)
        QL_ERROR("No library handle slot for this device index", QL_ERR_INTERNAL);
    std::lock_guard<std::mutex> lock(mutex);
    if (!slots[device]) slots[device] = std::make_unique<Holder>();
    // A device whose stream was made anew (after a reset of the device
    // manager) gets its handle bound to the new one.
    const cudaStream_t stream = deviceStream(device);
    if (slots[device]->stream != stream) slots[device]->bind(stream);
    return slots[device]->handle;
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
                       const char *name) {
    char message[1024];
    std::snprintf(message, sizeof(message), "CUBLAS Error (%d): %s\n", status, name);
    throw common::QlError(funcName, fileName, line, message, QL_ERR_INTERNAL);
}

}  // namespace cuda
