// The one way backend code starts a kernel, in both builds:
//
//   QL_CUDA_LAUNCH(kernel, blocks, threads, sharedBytes, stream, args...);
//
// nvcc gets the chevron launch; the host build hands the kernel to the
// stand-in's launcher, which checks the configuration as a device does and
// records the launch. Either way a refused launch leaves its status in the
// runtime's error slot, where the launch check finds it. A kernel name with
// template arguments goes in parentheses: QL_CUDA_LAUNCH((k<T, 4>), ...).
//
// Device code reaches the launch's dynamic shared memory through
// cuda::kernel::dynamicSharedMemory<T>() in both builds.
#pragma once

#include <cuda_runtime.h>

#include <device_manager.hpp>
#include <err_cuda.hpp>
#include <platform.hpp>

#if defined(__CUDACC__)

#define QL_CUDA_LAUNCH(kernel, blocks, threads, sharedBytes, stream, ...) \
    kernel<<<(blocks), (threads), (sharedBytes), (stream)>>>(__VA_ARGS__)

#elif defined(QL_CUDA_TOOLKIT_BUILD)
#error "kernels are launched from device code sources (.cu), which nvcc compiles"
#else

#define QL_CUDA_LAUNCH(kernel, blocks, threads, sharedBytes, stream, ...)                   \
    static_cast<void>(cudahost::launch(#kernel, kernel, dim3(blocks), dim3(threads), \
                                       (sharedBytes), (stream), ##__VA_ARGS__))

#endif

namespace cuda {
namespace kernel {

template <typename T>
__device__ __forceinline__ T *dynamicSharedMemory() {
#if defined(__CUDACC__)
    extern __shared__ __align__(256) unsigned char qlDynamicShared[];
    return reinterpret_cast<T *>(qlDynamicShared);
#else
    return static_cast<T *>(cudahost::dynamicSharedMemory());
#endif
}

}  // namespace kernel
}  // namespace cuda

// The check after every launch of a precompiled kernel: in synchronous mode
// the status of the whole stream, otherwise the launch's own status (peeked,
// so the runtime keeps it), becomes a QlError of the launcher by the CUDA
// status rule (101, 102 or 998).
#define QL_CHECK_LAUNCH()                                                                  \
    do {                                                                                   \
        const cudaError_t ql_launch_status_ =                                              \
            cuda::synchronousCalls()                                                       \
                ? cudaStreamSynchronize(cuda::deviceStream(cuda::activeDeviceIndex()))     \
                : cudaPeekAtLastError();                                                   \
        if (ql_launch_status_ != cudaSuccess)                                              \
            cuda::throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, ql_launch_status_); \
    } while (0)
