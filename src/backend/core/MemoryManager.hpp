// The caching buffer manager shared by both backends. It hands out buffers,
// caches those that come back in per-device free lists keyed by their rounded
// size, and frees the cache when a limit is reached or when asked. The native
// calls and the active device come from the derived managers.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

namespace common {

class MemoryManager {
  public:
    struct LockedBufferInfo {
        bool managerLock;
        bool userLock;
        size_t bytes;
        // Set for a pointer the manager never handed out (caller memory or the
        // interior of a buffer) that the user locked: it stays outside the
        // counters and never enters a free list.
        bool foreign;
        // Its owner let go while the user lock was set: free it on unlock.
        bool freeOnUnlock;
        // The slot the buffer belongs to, so a release that happens while
        // another device is active is accounted where the buffer lives.
        int device;
    };

    struct DeviceMemoryRecord {
        std::map<size_t, std::vector<void *>> freeBuffers;
        size_t lockBytes = 0;
        size_t lockBuffers = 0;
        size_t totalBytes = 0;
        size_t totalBuffers = 0;
        size_t maxBytes = 1073741824;
    };

    MemoryManager(int deviceCount, unsigned maxBuffers, bool debug);
    MemoryManager(const MemoryManager &) = delete;
    MemoryManager &operator=(const MemoryManager &) = delete;

    virtual int activeDevice() { return 0; }
    virtual size_t memorySize(int device);
    virtual void *nativeAlloc(const size_t bytes);
    virtual void nativeFree(void *ptr);
    virtual ~MemoryManager();

    void *acquire(const size_t bytes, bool userLock);
    void release(void *ptr, bool userRelease);
    void lockByUser(void *ptr);
    void unlockByUser(void *ptr) { release(ptr, true); }
    // The user's free of memory given back for good: what release(ptr, true)
    // does for a buffer the manager handed out or an address the user locked;
    // nothing for a buffer already back in a cache (a repeated free); any
    // other pointer is the caller's own memory and is freed natively at once.
    void freeByUser(void *ptr);
    void collectGarbage();

    void usageInfo(size_t *allocBytes, size_t *allocBuffers, size_t *lockBytes,
                   size_t *lockBuffers);
    unsigned maxBufferCount() const { return maxBuffers; }
    size_t maxByteCount();
    size_t stepSize();
    void setStepSize(size_t step);
    bool overLimit();
    void printBuffers(const char *msg, int device);
    void initByteLimits();
    bool isDebug() const { return debugMode; }
    int deviceCount() const { return static_cast<int>(deviceRecords.size()); }

  protected:
    // Frees every cached buffer of every device slot; derived destructors
    // call it while the native calls still work.
    void collectAllDevices();
    std::recursive_mutex &lock() { return mutex; }

  private:
    DeviceMemoryRecord &record(int device);
    void collectGarbageOn(DeviceMemoryRecord &rec);
    bool isCached(void *ptr) const;
    size_t rounded(size_t bytes) const;

    size_t memStepSize;
    unsigned maxBuffers;
    std::vector<DeviceMemoryRecord> deviceRecords;
    bool debugMode;
    std::recursive_mutex mutex;
    // Every buffer handed out and every address the user locked, of all slots.
    std::map<void *, LockedBufferInfo> lockedBuffers;
};

// The bytes of a buffer of `elements` elements of elementSize bytes. A count
// whose bytes do not fit a signed 64-bit size can never be met: refused as
// out of memory, before the product wraps (to as little as 0 bytes).
size_t bufferBytes(long long elements, size_t elementSize);

}  // namespace common
