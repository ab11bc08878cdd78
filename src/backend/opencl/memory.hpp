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
#include <string>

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

// The device compiler of a device whose memory is the host's runs in the
// process, with LLVM: a build from source takes address space, and a failed
// allocation ends the process inside the OpenCL implementation. Measured on
// PoCL's CPU device: the first build of a process takes about 130 MB (the
// compiler's own state, kept afterwards), later builds a few MB; reading a
// built program's binaries back takes a buffer of 256 MiB besides.
constexpr size_t kCompilerRoom = size_t(160) << 20;
constexpr size_t kBinariesRoom = size_t(264) << 20;

// Whether the host can give bytes more now, on a device whose memory is the
// host's (always true on other devices).
bool hostHasRoom(size_t bytes);
// Refuses (out of memory, 101) a build from source that the host cannot
// hold: the compiler's room, and the binaries' too when the build's binaries
// are read back (a device library that keeps them), beside buffers bytes of
// the call's own buffers. Nothing on devices whose memory is not the host's.
void checkBuildRoom(bool binaries, size_t buffers = 0);

// The room a call of a device library needs: its programs, which it builds
// on its first call, and buffers bytes of temporaries it makes itself (the
// runtime takes those from the host's heap at their first use, unchecked).
// Refused (101) as checkBuildRoom refuses it; the programs are counted until
// a call of the same name has passed this check on the active context.
void checkLibraryRoom(const std::string &call, size_t buffers);

}  // namespace opencl
