#include "memory.hpp"
#include <core/retired_addresses.hpp>
#include <tables/instances.hpp>

#include "device_manager.hpp"
#include "err_cuda.hpp"
#include "types.hpp"

#include <cuda_runtime.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <mutex>

namespace cuda {

namespace {

constexpr unsigned kMaxBuffers = 1000;

// Freeing while the runtime shuts down at process exit is not a failure.
void checkFreeStatus(cudaError_t status, const char *funcName, int line) {
    if (status == cudaSuccess || status == cudaErrorCudartUnloading) return;
    throwCudaError(funcName, QL_FILE_, line, status);
}

// A pool built by its first user. Host threads that make their first
// allocation at once all get the one pool: it is built under the lock and
// published only when complete. A construction that throws leaves nothing,
// so the next call tries again.
template <typename Pool>
class PoolSlot {
    std::mutex mutex_;
    std::unique_ptr<Pool> owned_;
    std::atomic<Pool *> ready_{nullptr};

  public:
    Pool &get() {
        if (Pool *pool = ready_.load(std::memory_order_acquire)) return *pool;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!owned_) {
            owned_ = std::make_unique<Pool>();
            ready_.store(owned_.get(), std::memory_order_release);
        }
        return *owned_;
    }

    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.store(nullptr);
        owned_.reset();
    }
};

// The slots are never destroyed: a call at exit still finds its pool, and
// no memory is freed into the runtime while it shuts down (device memory
// goes with the process). A reset for testing destroys the pools themselves.
PoolSlot<MemoryManager> &deviceSlot() {
    static auto *slot = new PoolSlot<MemoryManager>;
    return *slot;
}

PoolSlot<MemoryManagerPinned> &pinnedSlot() {
    static auto *slot = new PoolSlot<MemoryManagerPinned>;
    return *slot;
}

// Throws the failure of an allocation of bytes, adding for a lack of memory
// the size asked and, for device memory, what the device has free.
[[noreturn]] void throwAllocationError(cudaError_t status, size_t bytes, bool device,
                                       const char *funcName, int line) {
    const cudaError_t last = cudaGetLastError();
    if (status != cudaErrorMemoryAllocation)
        throwCudaError(funcName, QL_FILE_, line, status, last, "");
    char detail[200];
    std::snprintf(detail, sizeof(detail), "a %s buffer of %zu bytes was asked for",
                  device ? "device" : "page-locked host", bytes);
    std::string text = detail;
    size_t free = 0, total = 0;
    if (device && cudaMemGetInfo(&free, &total) == cudaSuccess) {
        std::snprintf(detail, sizeof(detail), ", and the device has %zu of its %zu bytes free",
                      free, total);
        text += detail;
    }
    // A failed query leaves no error behind.
    cudaGetLastError();
    throwCudaError(funcName, QL_FILE_, line, status, last, text);
}

}  // namespace

MemoryManager::MemoryManager() : common::MemoryManager(getDeviceCount(), kMaxBuffers, false) {
    initByteLimits();
}

MemoryManager::~MemoryManager() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // Every device's cache is freed with that device current; a failure on one
    // device does not keep the others from being freed.
    for (int i = 0; i < getDeviceCount(); ++i) {
        try {
            setDevice(i);
            collectGarbage();
        } catch (...) {
        }
    }
}

int MemoryManager::activeDevice() { return activeDeviceIndex(); }

size_t MemoryManager::memorySize(int device) { return deviceTotalMemory(device); }

bool MemoryManager::sharesHostMemory(int device) {
#if defined(QL_CUDA_TOOLKIT_BUILD)
    return deviceProperties(device).integrated != 0;
#else
    (void)device;
    return true;  // the stand-in's devices take their memory from the host heap
#endif
}

size_t MemoryManager::mappedBufferBytes(int) { return SIZE_MAX; }

void MemoryManager::returnFreedMemory() {}

namespace {

// Device addresses given to cudaFree, as the pool handed them out (past the
// front guard in the guarded mode), kept across pool resets; never
// destroyed, so frees at process exit still find it. A second free of one
// is refused before it reaches cudaFree.
common::RetiredAddresses &freedDeviceMemory() {
    static auto *freed = new common::RetiredAddresses();
    return *freed;
}

}  // namespace

void *MemoryManager::nativeAlloc(const size_t bytes) {
    void *ptr = nullptr;
    const cudaError_t status = cudaMalloc(&ptr, bytes);
    if (status != cudaSuccess)
        throwAllocationError(status, bytes, true, __PRETTY_FUNCTION__, __LINE__);
    freedDeviceMemory().erase(isGuarded() ? static_cast<char *>(ptr) + frontGuard() : ptr);
    return ptr;
}

void MemoryManager::nativeFree(void *ptr) {
    checkFreeStatus(cudaFree(ptr), __PRETTY_FUNCTION__, __LINE__);
    try {
        freedDeviceMemory().add(isGuarded() ? static_cast<char *>(ptr) + frontGuard() : ptr);
    } catch (...) {
        // Without room to note it, a later second free is not caught.
    }
}

// The addresses handed out keep cudaMalloc's alignment of 256 bytes.
size_t MemoryManager::frontGuard() { return 256; }

// The copies wait for the work queued before them, as cudaMemcpy does.
void MemoryManager::nativeWrite(int, void *base, size_t offset, const void *src, size_t size) {
    const cudaError_t status =
        cudaMemcpy(static_cast<char *>(base) + offset, src, size, cudaMemcpyHostToDevice);
    if (status != cudaSuccess) throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, status);
}

void MemoryManager::nativeRead(int, void *base, size_t offset, void *dst, size_t size) {
    const cudaError_t status =
        cudaMemcpy(dst, static_cast<const char *>(base) + offset, size, cudaMemcpyDeviceToHost);
    if (status != cudaSuccess) throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, status);
}

// The copies wait for queued work that needs no other thread to load code.
bool MemoryManager::copyWouldWaitForever() { return false; }

MemoryManagerPinned::MemoryManagerPinned() : common::MemoryManager(1, kMaxBuffers, false) {
    initByteLimits();
}

MemoryManagerPinned::~MemoryManagerPinned() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    try {
        collectGarbage();
    } catch (...) {
    }
}

// One slot: page-locked host memory belongs to no device.
int MemoryManagerPinned::activeDevice() { return 0; }

size_t MemoryManagerPinned::memorySize(int) { return hostMemorySize(); }

void *MemoryManagerPinned::nativeAlloc(const size_t bytes) {
    void *ptr = nullptr;
    const cudaError_t status = cudaMallocHost(&ptr, bytes);
    if (status != cudaSuccess)
        throwAllocationError(status, bytes, false, __PRETTY_FUNCTION__, __LINE__);
    return ptr;
}

void MemoryManagerPinned::nativeFree(void *ptr) {
    checkFreeStatus(cudaFreeHost(ptr), __PRETTY_FUNCTION__, __LINE__);
}

// Each accessor brings up the device manager, and with it the runtime, before
// its slot exists.
MemoryManager &devicePool() {
    deviceManager();
    return deviceSlot().get();
}

MemoryManagerPinned &pinnedPool() {
    deviceManager();
    return pinnedSlot().get();
}

template <typename T>
T *allocDeviceMemory(const dim_t &elements) {
    return static_cast<T *>(devicePool().acquire(common::bufferBytes(elements, sizeof(T)), false));
}

template <typename T>
void freeDeviceMemory(T *ptr) {
    devicePool().release(static_cast<void *>(ptr), false);
}

template <typename T>
T *allocPinned(const dim_t &elements) {
    return static_cast<T *>(pinnedPool().acquire(common::bufferBytes(elements, sizeof(T)), false));
}

template <typename T>
void freePinned(T *ptr) {
    pinnedPool().release(static_cast<void *>(ptr), false);
}

QL_INSTANCES(allocDeviceMemory, QL_TYPE_TABLE)
QL_INSTANCES(freeDeviceMemory, QL_TYPE_TABLE)
QL_INSTANCES(allocPinned, QL_TYPE_TABLE)
QL_INSTANCES(freePinned, QL_TYPE_TABLE)

void *deviceAllocLocked(size_t bytes) { return devicePool().acquire(bytes, true); }

// A pointer the pool never handed out is the caller's own and is freed at
// once. When cudaFree refuses it and the pool gave it to cudaFree already
// (and has not handed it out since), it is a second free: refused with
// QL_ERR_INVALID_ARGUMENT, the runtime's error cleared. Memory of the
// caller's own that the device placed at such an address is live, so
// cudaFree takes it and nothing is refused.
void deviceFreeLocked(void *ptr) {
    try {
        devicePool().freeByUser(ptr);
    } catch (const common::QlError &) {
        if (!freedDeviceMemory().contains(ptr)) throw;
        (void)cudaGetLastError();
        common::refuseFreedDeviceMemory();
    }
}

void lockDevicePtr(void *ptr) { devicePool().lockByUser(ptr); }

void unlockDevicePtr(void *ptr) { devicePool().unlockByUser(ptr); }

namespace testing {

void resetMemoryPools() {
    deviceSlot().reset();
    pinnedSlot().reset();
}

}  // namespace testing

}  // namespace cuda
