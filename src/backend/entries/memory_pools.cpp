// The memory functions that only forward to the backend's device pool.
#include <memory_pools.hpp>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace QL_BACKEND {

// The C library keeps the pages of freed heap memory for its own reuse: the
// buffers just freed (the host's own memory on a CPU device or the host
// stand-in, the implementation's allocations of them) go back to the system
// only when it is asked to trim.
void collectGarbage() {
    devicePool().collectGarbage();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void deviceMemoryInfo(size_t *allocBytes, size_t *allocBuffers, size_t *lockBytes,
                      size_t *lockBuffers) {
    devicePool().usageInfo(allocBytes, allocBuffers, lockBytes, lockBuffers);
}

unsigned maxBufferCount() { return devicePool().maxBufferCount(); }

size_t maxByteCount() { return devicePool().maxByteCount(); }

bool checkMemoryLimit() { return devicePool().overLimit(); }

size_t memoryStepSize() { return devicePool().stepSize(); }

void setMemoryStepSize(size_t step) { devicePool().setStepSize(step); }

void printMemoryInfo(const char *msg, int device) { devicePool().printBuffers(msg, device); }

}  // namespace QL_BACKEND
