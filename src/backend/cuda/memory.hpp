// The CUDA backend's memory: its two pools (memory_pools.hpp; device memory
// with one slot per device, page-locked host memory with one slot) and the
// typed allocation functions behind every buffer of the backend.
#pragma once

#include <memory_pools.hpp>

#include <ql/defines.h>

#include <cstddef>

namespace cuda {

// Buffers of elements x sizeof(T) bytes, owner lock only; 0 elements give null.
template <typename T>
T *allocDeviceMemory(const dim_t &elements);
template <typename T>
void freeDeviceMemory(T *ptr);
template <typename T>
T *allocPinned(const dim_t &elements);
template <typename T>
void freePinned(T *ptr);

namespace testing {
// Test seam: destroys both pools (freeing their caches as at exit) so the next
// call builds them again.
void resetMemoryPools();
}  // namespace testing

}  // namespace cuda
