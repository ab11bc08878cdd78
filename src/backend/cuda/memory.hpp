// The CUDA backend's two caching managers (device memory with one slot per
// device, page-locked host memory with one slot), the typed allocation
// functions behind every buffer of the backend, and the functions through
// which the memory entry points reach the device-memory cache.
#pragma once

#include <core/MemoryManager.hpp>

#include <ql/defines.h>

#include <cstddef>

namespace cuda {

class MemoryManager : public common::MemoryManager {
  public:
    MemoryManager();
    ~MemoryManager() override;
    int activeDevice() override;
    size_t memorySize(int device) override;
    void *nativeAlloc(const size_t bytes) override;
    void nativeFree(void *ptr) override;
};

class MemoryManagerPinned : public common::MemoryManager {
  public:
    MemoryManagerPinned();
    ~MemoryManagerPinned() override;
    int activeDevice() override { return 0; }
    size_t memorySize(int device) override;
    void *nativeAlloc(const size_t bytes) override;
    void nativeFree(void *ptr) override;
};

// Built on first use (the device pool after the device manager, whose device
// count sizes it); a failed construction is tried again by the next call.
MemoryManager &devicePool();
MemoryManagerPinned &pinnedPool();

// Buffers of elements x sizeof(T) bytes, owner lock only; 0 elements give null.
template <typename T>
T *allocDeviceMemory(const dim_t &elements);
template <typename T>
void freeDeviceMemory(T *ptr);
template <typename T>
T *allocPinned(const dim_t &elements);
template <typename T>
void freePinned(T *ptr);

// A device buffer with the user lock set as well, and its user release.
void *deviceAllocLocked(size_t bytes);
void deviceFreeLocked(void *ptr);
void lockDevicePtr(void *ptr);
void unlockDevicePtr(void *ptr);
// Frees the cached buffers of the active device.
void collectGarbage();
// Bytes and buffers held, then in use, on the active device; null is skipped.
void deviceMemoryInfo(size_t *allocBytes, size_t *allocBuffers, size_t *lockBytes,
                      size_t *lockBuffers);
unsigned maxBufferCount();
size_t maxByteCount();
bool checkMemoryLimit();
size_t memoryStepSize();
void setMemoryStepSize(size_t step);
void printMemoryInfo(const char *msg, int device);

namespace testing {
// Test seam: destroys both pools (freeing their caches as at exit) so the next
// call builds them again.
void resetMemoryPools();
}  // namespace testing

}  // namespace cuda
