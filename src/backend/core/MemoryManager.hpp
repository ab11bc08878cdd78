// The caching buffer manager shared by both backends. It hands out buffers,
// caches those that come back in per-device free lists keyed by their rounded
// size, and frees the cache when a limit is reached or when asked. The native
// calls and the active device come from the derived managers.
//
// Settings, read by each manager when it is built:
// - QL_MEM_DEBUG (a value not beginning with 0): debug mode, in which every
//   buffer has exactly the bytes asked for and goes back to the native free
//   at once, never into a cache.
// - QL_MAX_BUFFERS: the number of buffers (in use and cached) at which the
//   cache is freed; default 1000.
// - QL_MAX_CACHED_MB: the MiB of freed buffers that a device's cache keeps
//   for reuse (0: none); past it, a release frees cached buffers, those
//   released longest ago first, so that the buffers a loop uses now stay
//   and those of sizes it no longer asks for go. The default bounds the
//   cache at defaultCacheBound() (core/cache_bound.hpp: a share of the host
//   memory the process may use) where a device's memory is the host's
//   (sharesHostMemory), and leaves it unbounded elsewhere. On such a device
//   the host heap gives the memory of freed buffers back to the system once
//   kTrimAfterBytes of them were freed into it since it last did (buffers
//   whose native layer maps their pages apart from the heap,
//   mappedBufferBytes, give theirs back as they are freed).
// - QL_MEM_GUARD (a value not beginning with 0): debug mode, and each buffer
//   framed by guard bytes of a known pattern (core/memory_guards.hpp) that
//   are checked when the buffer is freed; a changed guard byte is reported on
//   standard error with the buffer's size and the offsets written, and
//   aborts the process. CI runs the OpenCL suite once in this mode. The
//   guards' copies change no call's outcome: where a copy would wait for
//   ever (copyWouldWaitForever), a free holds its buffer until its guards
//   can be read, and a backend may queue a guard's write without waiting.
#pragma once

#include "memory_guards.hpp"

#include <cstddef>
#include <cstdint>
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

    // A buffer in a free list, with the number of its release: a list holds
    // its buffers in the order of their release.
    struct CachedBuffer {
        void *ptr;
        std::uint64_t released;
    };

    struct DeviceMemoryRecord {
        std::map<size_t, std::vector<CachedBuffer>> freeBuffers;
        size_t lockBytes = 0;
        size_t lockBuffers = 0;
        size_t totalBytes = 0;
        size_t totalBuffers = 0;
        size_t maxBytes = 1073741824;
        // The most bytes that freed buffers keep in freeBuffers.
        size_t maxCachedBytes = SIZE_MAX;
        // Whether the device's memory is the host's (sharesHostMemory).
        bool hostMemory = true;
        // mappedBufferBytes of the slot.
        size_t mappedBytes = SIZE_MAX;
    };

    // The bytes of freed buffers after which the host heap is trimmed.
    static constexpr size_t kTrimAfterBytes = size_t(16) << 20;

    MemoryManager(int deviceCount, unsigned maxBuffers, bool debug);
    MemoryManager(const MemoryManager &) = delete;
    MemoryManager &operator=(const MemoryManager &) = delete;

    virtual int activeDevice() { return 0; }
    virtual size_t memorySize(int device);
    // Whether the memory of the device in slot `device` is the host's, so that
    // what its cache keeps is taken from every other use of the host.
    virtual bool sharesHostMemory(int device);
    // The bytes from which a buffer of slot `device` lies in pages that its
    // native layer maps for it, apart from the host heap, and goes back to the
    // system as nativeFree frees it: the host heap is not trimmed for those.
    // SIZE_MAX: every buffer of a host-memory slot is freed into the heap.
    virtual size_t mappedBufferBytes(int device) {
        (void)device;
        return SIZE_MAX;
    }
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
    size_t maxCachedByteCount();
    size_t stepSize();
    void setStepSize(size_t step);
    bool overLimit();
    void printBuffers(const char *msg, int device);
    void initByteLimits();
    bool isDebug() const { return debugMode; }
    bool isGuarded() const { return guardMode; }
    // Checks the guards of the guarded mode's frees that were held
    // (copyWouldWaitForever), where a copy would not wait for ever now: a
    // backend calls it at exit, once its queues have finished. Does nothing
    // while another thread is inside the manager.
    void checkHeldFreesAtExit() noexcept;
    int deviceCount() const { return static_cast<int>(deviceRecords.size()); }

  protected:
    // The guarded mode's access to native buffers; the defaults serve memory
    // the host addresses (the host heap, pinned memory). A buffer handed out
    // is its native buffer advanced by frontGuard() bytes (which keep the
    // native alignment, and are at most kBackGuardBytes). nativeWrite and
    // nativeRead copy host bytes into and out of bytes [offset, offset + size)
    // of the native buffer `base` of slot `device`, after the work queued on
    // it. nativeWrite's src is the guards' pattern, which is never destroyed,
    // so the write may be queued and not waited for.
    virtual size_t frontGuard() { return kFrontGuardBytes; }
    virtual void nativeWrite(int device, void *base, size_t offset, const void *src, size_t size);
    virtual void nativeRead(int device, void *base, size_t offset, void *dst, size_t size);
    // Whether a copy that waits for the work queued before it would wait for
    // ever on this thread now (OpenCL: work that loads a kernel's code is
    // queued, and the thread holds the dynamic loader's lock that the loading
    // waits for). A free is never refused: its guards are then read at a
    // later allocation or free that may wait. False by default.
    virtual bool copyWouldWaitForever() { return false; }

    // Gives the free pages of the host heap back to the system (glibc keeps
    // freed blocks below its mmap threshold, which rises to the size of the
    // large blocks freed, and a block freed between blocks in use is never
    // returned otherwise). Called after buffers of a device whose memory is
    // the host's were freed from the cache.
    virtual void trimHostHeap();
    // Gives back to the system the memory that the native layer keeps from
    // freed buffers for its next allocations (none here); called by
    // collectGarbage.
    virtual void returnFreedMemory() {}

    // Frees every cached buffer of every device slot; derived destructors
    // call it while the native calls still work.
    void collectAllDevices();
    std::recursive_mutex &lock() { return mutex; }

  private:
    DeviceMemoryRecord &record(int device);
    void collectGarbageOn(DeviceMemoryRecord &rec);
    // Frees cached buffers of rec until what it caches fits its bound, those
    // released longest ago first, whatever their size; then trims the host
    // heap once kTrimAfterBytes were freed so into it from host-memory
    // devices.
    void trimCache(DeviceMemoryRecord &rec);
    bool isCached(void *ptr) const;
    size_t rounded(size_t bytes) const;
    // A native buffer of `size` bytes, framed by guards in the guarded mode.
    void *allocateNative(size_t size, int device);
    // Frees a buffer of `size` bytes of slot `device` natively; in the
    // guarded mode after its guards were checked: at once, or, where a copy
    // would wait for ever (copyWouldWaitForever), once one would not.
    void freeNative(void *ptr, size_t size, int device);

    // A buffer of the guarded mode: the native buffer that holds it and its
    // guards, and the front guard's length.
    struct GuardedBuffer {
        void *base;
        size_t front;
    };
    // A buffer of the guarded mode freed while its guards could not be read:
    // the buffer as handed out, its native buffer, its bytes and slot.
    struct HeldFree {
        void *ptr;
        GuardedBuffer guarded;
        size_t size;
        int device;
    };
    // Reads the guards of a buffer freed in the guarded mode, reports damage
    // (which ends the process) and frees its native buffer.
    void checkAndFree(const HeldFree &freed);
    // Checks and frees the held frees, once copies would not wait for ever.
    void checkHeldFrees();

    size_t memStepSize;
    unsigned maxBuffers;
    // QL_MAX_CACHED_MB in bytes, when it is set, else the default bound.
    bool cacheBoundSet = false;
    size_t cacheBound = 0;
    // The number of the next release into a cache.
    std::uint64_t releases = 0;
    // Bytes freed from host-memory caches since the host heap was trimmed.
    size_t untrimmedBytes = 0;
    std::vector<DeviceMemoryRecord> deviceRecords;
    bool debugMode;
    bool guardMode = false;
    std::recursive_mutex mutex;
    std::map<void *, GuardedBuffer> guardedBuffers;
    // The guarded mode's frees whose guards are still to be read, oldest first.
    std::vector<HeldFree> heldFrees;
    // Every buffer handed out and every address the user locked, of all slots.
    std::map<void *, LockedBufferInfo> lockedBuffers;
};

// The bytes of a buffer of `elements` elements of elementSize bytes. A count
// whose bytes do not fit a signed 64-bit size can never be met: refused as
// out of memory, before the product wraps (to as little as 0 bytes).
size_t bufferBytes(long long elements, size_t elementSize);

}  // namespace common
