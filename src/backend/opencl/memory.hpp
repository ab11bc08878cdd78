// Device and pinned memory of the OpenCL backend, through the caching
// managers of the shared core. Every device pointer inside the library is the
// address of a heap cl::Buffer; callers of the function interface only ever
// see cl_mem handles, which the functions marked "handle" map back.
#pragma once

#include "cl_api.hpp"

#include <core/MemoryManager.hpp>

#include <ql/defines.h>

#include <map>
#include <memory>
#include <vector>

namespace opencl {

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
    int activeDevice() override;
    size_t memorySize(int device) override;
    void *nativeAlloc(const size_t bytes) override;
    void nativeFree(void *ptr) override;

  private:
    // Per device: mapped host address -> the buffer that backs it.
    std::vector<std::map<void *, cl::Buffer>> pinnedBuffers;
};

MemoryManager &devicePool();
MemoryManagerPinned &pinnedPool();

cl::Buffer *allocDeviceBuffer(dim_t bytes);
void freeDeviceBuffer(cl::Buffer *buffer);

// The shared reference through which arrays hold buffer: one control block
// per buffer, so arrays that adopt the same buffer release it once.
std::shared_ptr<cl::Buffer> shareBuffer(cl::Buffer *buffer);
// The library's wrapper of a cl_mem, or null when it knows none.
cl::Buffer *bufferOfHandle(cl_mem mem);
// A wrapper taking over the caller's reference to mem (no retain), known to
// bufferOfHandle until it is freed.
cl::Buffer *adoptHandle(cl_mem mem);

template <typename T>
void *allocDeviceMemory(dim_t elements);  // cl::Buffer*
template <typename T>
void freeDeviceMemory(void *buffer);
template <typename T>
void *allocPinned(dim_t elements);
template <typename T>
void freePinned(void *ptr);

// handle: ql_alloc_device and ql_free_device trade in cl_mem.
void *deviceAllocLocked(size_t bytes);
void deviceFreeLocked(void *handle);
// Accept a cl_mem handle or a library cl::Buffer pointer.
void lockDevicePtr(void *ptr);
void unlockDevicePtr(void *ptr);

void collectGarbage();
void deviceMemoryInfo(size_t *allocBytes, size_t *allocBuffers, size_t *lockBytes,
                      size_t *lockBuffers);
void printMemoryInfo(const char *msg, const int device);
size_t memoryStepSize();
void setMemoryStepSize(size_t step);
unsigned maxBufferCount();
size_t maxByteCount();
bool checkMemoryLimit();

}  // namespace opencl
