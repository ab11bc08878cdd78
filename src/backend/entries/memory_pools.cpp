// The memory functions that only forward to the backend's device pool.
#include <memory_pools.hpp>

namespace QL_BACKEND {

void collectGarbage() { devicePool().collectGarbage(); }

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
