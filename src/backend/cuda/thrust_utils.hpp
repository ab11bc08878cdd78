// thrust for the CUDA backend, one spelling for both builds: the execution
// policy that runs an algorithm in order on a stream, and the pointer type
// that marks raw device memory. The toolkit build uses thrust's CUDA system;
// the host build its host (CPP) device system, on the stand-in's memory.
#pragma once

#include <cuda_runtime.h>

#if defined(__CUDACC__)
#include <thrust/system/cuda/execution_policy.h>
#else
#if !defined(THRUST_DEVICE_SYSTEM) || THRUST_DEVICE_SYSTEM != THRUST_DEVICE_SYSTEM_CPP
#error "the host build compiles thrust with THRUST_DEVICE_SYSTEM=THRUST_DEVICE_SYSTEM_CPP"
#endif
#include <thrust/system/cpp/execution_policy.h>
#endif
#include <thrust/device_ptr.h>

namespace cuda {

// Runs thrust algorithms on `stream` (in the host build: at once, in order).
// Their temporaries come from thrust's own allocation; the backend's calls
// take them from the memory manager instead (thrust_memory.hpp).
inline auto thrustPolicy(cudaStream_t stream) {
#if defined(__CUDACC__)
    return thrust::cuda::par.on(stream);
#else
    static_cast<void>(stream);
    return thrust::cpp::par;
#endif
}

// The same with the temporaries from alloc (a thrust allocator of char).
template <typename Allocator>
auto thrustPolicy(cudaStream_t stream, const Allocator &alloc) {
#if defined(__CUDACC__)
    return thrust::cuda::par(alloc).on(stream);
#else
    static_cast<void>(stream);
    return thrust::cpp::par(alloc);
#endif
}

template <typename T>
using ThrustDevicePtr = thrust::device_ptr<T>;

template <typename T>
ThrustDevicePtr<T> thrustPointer(T *p) {
    return thrust::device_pointer_cast(p);
}

}  // namespace cuda
