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
// cuda::kernel::dynamicSharedMemory<T>() in both builds, and declares its
// static shared variables with
//
//   QL_CUDA_SHARED(T, tile, [16][17]);   // __shared__ T tile[16][17];
//   QL_CUDA_SHARED(unsigned, count, );   // __shared__ unsigned count;
//
// which is the plain declaration under nvcc. The host build keeps such a
// variable in the running block's shared arena, on the heap: a plain
// __shared__ variable there costs its size in the thread-local storage of
// the library, which the C library takes from the stack of every thread of
// the user's process.
#pragma once

#include <cuda_runtime.h>

#if defined(__CUDACC__)

#define QL_CUDA_LAUNCH(kernel, blocks, threads, sharedBytes, stream, ...) \
    kernel<<<(blocks), (threads), (sharedBytes), (stream)>>>(__VA_ARGS__)
#define QL_CUDA_SHARED(type, name, extents) __shared__ type name extents

#elif defined(QL_CUDA_TOOLKIT_BUILD)
#error "kernels are launched from device code sources (.cu), which nvcc compiles"
#else

#define QL_CUDA_SHARED(type, name, extents) CUDAHOST_SHARED(type, name, extents)

#define QL_CUDA_LAUNCH(kernel, blocks, threads, sharedBytes, stream, ...)            \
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
