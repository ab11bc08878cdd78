// Device and pinned memory of the OpenCL backend, through the caching
// managers of the shared core. Every device pointer inside the library is the
// address of a heap cl::Buffer; callers of the function interface only ever
// see cl_mem handles, which deviceAllocLocked and deviceFreeLocked
// (memory_pools.hpp) trade in.
#pragma once

#include "cl_api.hpp"

#include <memory_pools.hpp>

#include <ql/defines.h>

#include <memory>

namespace opencl {

cl::Buffer *allocDeviceBuffer(dim_t bytes);
void freeDeviceBuffer(cl::Buffer *buffer);

// A buffer of the device memory manager for the span of one call.
struct ScratchBuffer {
    cl::Buffer *buffer;
    explicit ScratchBuffer(dim_t bytes) : buffer(allocDeviceBuffer(bytes)) {}
    ~ScratchBuffer() { freeDeviceBuffer(buffer); }
    ScratchBuffer(const ScratchBuffer &) = delete;
    ScratchBuffer &operator=(const ScratchBuffer &) = delete;
    cl_mem mem() const { return (*buffer)(); }
};

// The shared reference through which arrays hold buffer: one control block
// per buffer, so arrays that adopt the same buffer release it once.
std::shared_ptr<cl::Buffer> shareBuffer(cl::Buffer *buffer);
// The library's wrapper of a cl_mem, or null when it knows none.
cl::Buffer *bufferOfHandle(cl_mem mem);
// A wrapper taking over the caller's reference to mem (no retain), known to
// bufferOfHandle until it is freed.
cl::Buffer *adoptHandle(cl_mem mem);
// Whether mem has the address of a handle the library destroyed lately, so
// that ql_free_device would refuse it (tests: a caller's new cl_mem may be
// given such an address).
bool isFreedHandle(cl_mem mem);

template <typename T>
void *allocDeviceMemory(dim_t elements);  // cl::Buffer*
template <typename T>
void freeDeviceMemory(void *buffer);
template <typename T>
void *allocPinned(dim_t elements);
template <typename T>
void freePinned(void *ptr);

// On a device whose memory is the host's, refuses (out of memory, 101) work
// whose buffers the host cannot hold, bytes in all: the runtime would take
// them from the host's heap at their first use, where a failure ends the
// process. Nothing on other devices.
void checkHostRoom(size_t bytes);

}  // namespace opencl
