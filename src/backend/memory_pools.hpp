// The memory pools of a backend, declared once for both: the caching manager
// of device memory (one slot per device index) and of pinned host memory,
// each built on first use, and the functions through which the memory entry
// points reach the device pool. Each backend defines the managers' native
// calls in its memory unit (cudaMalloc and page-locked host memory on CUDA;
// cl::Buffer objects and mapped host buffers on OpenCL); the functions that
// only forward to the device pool are written once, in
// entries/memory_pools.cpp.
#pragma once

#include <core/MemoryManager.hpp>

#include <cstddef>

namespace QL_BACKEND {

class MemoryManager : public common::MemoryManager {
  public:
    MemoryManager();
    ~MemoryManager() override;
    int activeDevice() override;
    size_t memorySize(int device) override;
    // CUDA: an integrated device, and every device of the host stand-in, whose
    // memory is the host heap; OpenCL: a device with host-unified memory.
    bool sharesHostMemory(int device) override;
    // OpenCL: kMappedBufferBytes on a CPU device (nativeAlloc maps the pages
    // of its larger buffers), SIZE_MAX elsewhere; CUDA: SIZE_MAX.
    size_t mappedBufferBytes(int device) override;
    void *nativeAlloc(const size_t bytes) override;
    void nativeFree(void *ptr) override;

  protected:
    // OpenCL: unmaps the pages that a CPU device's destroyed buffers left
    // for the next ones; CUDA: nothing.
    void returnFreedMemory() override;
    // Device memory in the guarded mode (QL_MEM_GUARD): copies through the
    // runtime (CUDA) or on the queue of the buffer's device (OpenCL, where a
    // buffer's handle is its first byte, so there is no front guard).
    size_t frontGuard() override;
    void nativeWrite(int device, void *base, size_t offset, const void *src, size_t size) override;
    void nativeRead(int device, void *base, size_t offset, void *dst, size_t size) override;
    // OpenCL: while the thread holds the dynamic loader's lock behind a
    // kernel's code still loading (opencl/code_loading.hpp); CUDA: never.
    bool copyWouldWaitForever() override;
};

class MemoryManagerPinned : public common::MemoryManager {
  public:
    MemoryManagerPinned();
    ~MemoryManagerPinned() override;
    int activeDevice() override;
    size_t memorySize(int device) override;
    void *nativeAlloc(const size_t bytes) override;
    void nativeFree(void *ptr) override;
};

MemoryManager &devicePool();
MemoryManagerPinned &pinnedPool();

// A device buffer with the user lock set as well, and its user release
// (CUDA: a device pointer; OpenCL: a cl_mem handle, and the release also
// takes a caller's own handle, which it frees).
void *deviceAllocLocked(size_t bytes);
void deviceFreeLocked(void *ptr);
// Sets or clears the user lock of a buffer of the device pool (OpenCL takes
// a cl_mem handle or the library's cl::Buffer pointer).
void lockDevicePtr(void *ptr);
void unlockDevicePtr(void *ptr);
// Frees the cached buffers of the active device and gives the host heap's
// free pages back to the system.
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

}  // namespace QL_BACKEND
