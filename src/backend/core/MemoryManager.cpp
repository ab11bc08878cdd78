/*
 * Hands out memory buffers per device and keeps released ones for reuse, so that a repeated size
 * need not go back to the native allocator. acquire locks a cached buffer of the same rounded size
 * or allocates one; release returns it to the cache once both its manager lock and its user lock
 * are clear, and trimCache then keeps the cache within its bound. Debug mode skips the cache, and
 * guard mode also puts pattern bytes around each buffer and checks them at its free. One recursive
 * mutex covers the shared tables, because locked methods call each other. The native functions
 * here work on the host heap.
 */
#include "MemoryManager.hpp"
#include "cache_bound.hpp"

#include <core/c_locale.hpp>
#include "environment.hpp"
#include "err_common.hpp"
#include "util.hpp"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace common {

namespace {
// The byte limit of 1 GiB that a device has until initByteLimits runs, and keeps if it reports a
// memory size of 0.
constexpr size_t kDefaultMaxBytes = 1073741824;
const char *const kSeparator = "---------------------------------------------------------";
}  // namespace

// The environment is read after the arguments and wins over them: QL_MEM_DEBUG=0 turns debug mode
// off even if debug is true. A deviceCount of 0 or less leaves no records, so record() then
// refuses any index.
MemoryManager::MemoryManager(int deviceCount, unsigned maxBuffers_, bool debug)
    : memStepSize(1024),
      maxBuffers(maxBuffers_),
      deviceRecords(static_cast<size_t>(deviceCount > 0 ? deviceCount : 0)),
      debugMode(debug) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (auto &rec : deviceRecords) {
        rec.maxBytes = kDefaultMaxBytes;
        rec.lockBytes = rec.lockBuffers = rec.totalBytes = rec.totalBuffers = 0;
    }
    const std::string debugEnv = readEnvironment("QL_MEM_DEBUG");
    if (!debugEnv.empty()) debugMode = debugEnv[0] != '0';
    const std::string guardEnv = readEnvironment("QL_MEM_GUARD");
    guardMode = !guardEnv.empty() && guardEnv[0] != '0';
    // Guards depend on debug mode: they are read in freeNative, which release calls only there.
    // The cache frees with nativeFree on the pointer it holds, which under guards need not be the
    // base of the allocation.
    if (guardMode) debugMode = true;
    if (debugMode) memStepSize = 1;

    const std::string maxEnv = readEnvironment("QL_MAX_BUFFERS");
    if (!maxEnv.empty()) {
        const int value = environmentInt("QL_MAX_BUFFERS", maxEnv);
        // Never below 1: overLimit compares with >=, so a maximum of 0 would report every device
        // as full even with no buffers.
        maxBuffers = static_cast<unsigned>(value > 1 ? value : 1);
    }
    const std::string cacheEnv = readEnvironment("QL_MAX_CACHED_MB");
    if (!cacheEnv.empty()) {
        const int value = environmentInt("QL_MAX_CACHED_MB", cacheEnv);
        // Remembered so that initByteLimits applies an explicit bound to every device, not just to
        // those that share host memory.
        cacheBoundSet = true;
        // Megabytes to bytes: 64 becomes 67108864. A bound of 0 makes trimCache free each buffer
        // as soon as it is released.
        cacheBound = value > 0 ? static_cast<size_t>(value) << 20 : 0;
    } else {
        cacheBound = defaultCacheBound();
    }
    for (auto &rec : deviceRecords) rec.maxCachedBytes = cacheBound;
}

MemoryManager::~MemoryManager() = default;

// A size of 0 stands for unknown; initByteLimits answers it with the default limit.
size_t MemoryManager::memorySize(int) { return 0; }

bool MemoryManager::sharesHostMemory(int) { return true; }

// Failure must leave as QL_ERR_OUT_OF_MEMORY, not as null: acquire catches that code to empty the
// cache and try once more.
void *MemoryManager::nativeAlloc(const size_t bytes) {
    void *ptr = std::malloc(bytes);
    if (ptr == nullptr) QL_ERROR("Out of host memory", QL_ERR_OUT_OF_MEMORY);
    return ptr;
}

void MemoryManager::nativeFree(void *ptr) { std::free(ptr); }

void MemoryManager::nativeWrite(int, void *base, size_t offset, const void *src, size_t size) {
    std::memcpy(static_cast<char *>(base) + offset, src, size);
}

void MemoryManager::nativeRead(int, void *base, size_t offset, void *dst, size_t size) {
    std::memcpy(dst, static_cast<const char *>(base) + offset, size);
}

namespace {

// The guards' pattern from its start, as long as the longest guard; never
// destroyed, so that a guard's write may still be queued when it is needed.
const unsigned char *guardPatternBytes() {
    static const auto *pattern = new std::vector<unsigned char>(guardPattern(kBackGuardBytes));
    return pattern->data();
}

}  // namespace

// With guards the block is laid out as front guard, the caller's bytes, back guard, and the caller
// gets the address after the front guard. With a front guard of 64 bytes and a size of 100, the
// caller owns bytes 64 to 163 and the back guard starts at 164. guardedBuffers keeps the base, the
// one address that can be freed natively.
void *MemoryManager::allocateNative(size_t size, int device) {
    if (!guardMode) return nativeAlloc(size);
    checkHeldFrees();
    const size_t front = frontGuard();
    // Compared by subtraction because the sum front + size + kBackGuardBytes could wrap and
    // allocate far too little.
    if (size > SIZE_MAX - front - kBackGuardBytes)
        QL_ERROR("Requested buffer size is too large", QL_ERR_OUT_OF_MEMORY);
    void *base = nativeAlloc(front + size + kBackGuardBytes);
    // Until guardedBuffers has the entry nothing else knows the base, so a failed write or
    // insertion has to free it here.
    try {
        if (front > 0) nativeWrite(device, base, 0, guardPatternBytes(), front);
        nativeWrite(device, base, front + size, guardPatternBytes(), kBackGuardBytes);
        void *view = static_cast<char *>(base) + front;
        guardedBuffers[view] = GuardedBuffer{base, front};
        return view;
    } catch (...) {
        nativeFree(base);
        throw;
    }
}

// A pointer without an entry in guardedBuffers has no guards and is freed as it is.
void MemoryManager::freeNative(void *ptr, size_t size, int device) {
    auto it = guardedBuffers.find(ptr);
    if (it == guardedBuffers.end()) {
        nativeFree(ptr);
        return;
    }
    // Copied before the erase, which destroys the entry. The entry goes before the memory does, so
    // an address that is handed out again finds no old record.
    const HeldFree freed{ptr, it->second, size, device};
    guardedBuffers.erase(it);
    if (copyWouldWaitForever()) {
        // The buffer stays whole, and its guards are read once a copy can
        // wait, so that a store of the work still queued is found.
        try {
            heldFrees.push_back(freed);
            return;
        } catch (const std::bad_alloc &) {
            // Without room to hold it, the buffer goes with its guards unread.
            nativeFree(freed.guarded.base);
            return;
        }
    }
    checkHeldFrees();
    checkAndFree(freed);
}

// Reads both guards back and compares them with the pattern. A read that fails is noted on stderr
// and the buffer is still freed.
void MemoryManager::checkAndFree(const HeldFree &freed) {
    std::vector<unsigned char> front(freed.guarded.front), back(kBackGuardBytes);
    bool read = true;
    try {
        if (!front.empty())
            nativeRead(freed.device, freed.guarded.base, 0, front.data(), front.size());
        // The back guard begins right after the requested size. Debug mode does not round sizes,
        // so a write even one byte past the request lands in it.
        nativeRead(freed.device, freed.guarded.base, freed.guarded.front + freed.size, back.data(),
                   back.size());
    } catch (...) {
        // A device that fails a copy fails the work queued before it too; that
        // failure is reported where the work is waited for.
        read = false;
        std::fprintf(stderr,
                     "Quelor memory guard: the guards of a buffer of %zu bytes could "
                     "not be read at its free\n",
                     freed.size);
    }
    if (read) {
        const std::string damage = guardDamage(front, back, freed.size);
        if (!damage.empty()) reportGuardDamage(freed.ptr, freed.size, freed.device, damage);
    }
    nativeFree(freed.guarded.base);
}

void MemoryManager::checkHeldFrees() {
    if (heldFrees.empty() || copyWouldWaitForever()) return;
    std::vector<HeldFree> held;
    // The list is emptied before the loop, so a nested call on this thread finds nothing and
    // cannot free the same buffers twice or disturb the iteration.
    held.swap(heldFrees);
    for (const HeldFree &freed : held) checkAndFree(freed);
}

void MemoryManager::checkHeldFreesAtExit() noexcept {
    // Only tried, since waiting for a thread that still holds the mutex could hang the exit;
    // without the lock the held buffers stay unchecked.
    std::unique_lock<std::recursive_mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    try {
        checkHeldFrees();
    } catch (...) {
        // The process is ending; a buffer that could not be freed goes with it.
    }
}

MemoryManager::DeviceMemoryRecord &MemoryManager::record(int device) {
    if (device < 0 || static_cast<size_t>(device) >= deviceRecords.size()) {
        QL_ERROR("Invalid device index for the memory manager", QL_ERR_INVALID_ARGUMENT);
    }
    return deviceRecords[static_cast<size_t>(device)];
}

// Rounds up to a multiple of the step: with 1024, both 1 and 1024 give 1024, and 1025 gives 2048.
// Near the top of size_t the sum wraps to a small value, which acquire detects.
size_t MemoryManager::rounded(size_t bytes) const {
    if (debugMode) return bytes;
    // A step of 0 would divide by zero; treat it as no rounding.
    const size_t step = memStepSize == 0 ? 1 : memStepSize;
    return ((bytes + step - 1) / step) * step;
}

// Bytes count locked buffers only, while the buffer count includes cached ones. Reaching a limit
// refuses nothing; it makes acquire empty the cache first.
bool MemoryManager::overLimit() {
    DeviceMemoryRecord &rec = record(activeDevice());
    return rec.lockBytes >= rec.maxBytes || rec.totalBuffers >= maxBuffers;
}

// Computed in signed arithmetic so that a negative count and an overflowing product are both
// refused. A count of 0 gives 0 bytes, for which acquire returns null.
size_t bufferBytes(long long elements, size_t elementSize) {
    long long bytes = 0;
    if (elements < 0 ||
        __builtin_mul_overflow(elements, static_cast<long long>(elementSize), &bytes))
        QL_ERROR("Requested buffer size is too large", QL_ERR_OUT_OF_MEMORY);
    return static_cast<size_t>(bytes);
}

void *MemoryManager::acquire(const size_t bytes, bool userLock) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const size_t size = rounded(bytes);
    if (bytes == 0) return nullptr;
    // Rounding a request near the top of size_t wraps; it could never be met.
    if (size < bytes) QL_ERROR("Requested buffer size is too large", QL_ERR_OUT_OF_MEMORY);

    const int device = activeDevice();
    DeviceMemoryRecord &rec = record(device);
    void *ptr = nullptr;

    if (!debugMode) {
        // Has to come before the lookup, because collecting clears freeBuffers and would
        // invalidate the iterator.
        if (overLimit()) collectGarbage();
        // Only the exact rounded size matches: a request for 2048 bytes does not take a cached
        // buffer of 4096.
        auto it = rec.freeBuffers.find(size);
        if (it != rec.freeBuffers.end() && !it->second.empty()) {
            // Takes the latest release from the back, which leaves the list in release order with
            // its oldest at the front, as trimCache expects.
            ptr = it->second.back().ptr;
            it->second.pop_back();
            // An empty list must not stay in the map: trimCache calls front() on every list.
            if (it->second.empty()) rec.freeBuffers.erase(it);
        }
    }

    if (ptr == nullptr) {
        try {
            ptr = allocateNative(size, device);
        } catch (const QlError &err) {
            if (err.errorCode() != QL_ERR_OUT_OF_MEMORY) throw;
            collectGarbage();
            ptr = allocateNative(size, device);
        }
        // Only new native memory adds to the totals; a cached buffer is still counted in them. A
        // failed allocation throws before this point and leaves the counters unchanged.
        rec.totalBytes += size;
        rec.totalBuffers += 1;
    }

    // Assigned, not inserted: a user lock left on an address that was freed
    // behind the manager's back and is now handed out again belongs to the old
    // memory and is dropped.
    lockedBuffers[ptr] = LockedBufferInfo{true, userLock, size, false, false, device};
    rec.lockBytes += size;
    rec.lockBuffers += 1;
    return ptr;
}

// The manager lock and the user lock are separate flags, and the buffer is given up only when the
// second of them clears. Memory adopted through lockByUser takes its own path and never touches
// the counters.
void MemoryManager::release(void *ptr, bool userRelease) {
    if (ptr == nullptr) return;
    std::lock_guard<std::recursive_mutex> guard(mutex);

    auto it = lockedBuffers.find(ptr);
    if (it == lockedBuffers.end()) {
        // Memory the manager never handed out and nobody locked.
        if (!userRelease) nativeFree(ptr);
        return;
    }
    LockedBufferInfo &info = it->second;

    if (info.foreign) {
        if (!userRelease) {
            // The holder of adopted memory let go; the user lock keeps it alive
            // until it is cleared.
            info.freeOnUnlock = true;
            return;
        }
        // Clearing the user lock frees adopted memory only if its holder has already let go;
        // otherwise the manager just forgets the address.
        const bool freeNow = info.freeOnUnlock;
        lockedBuffers.erase(it);
        if (freeNow) nativeFree(ptr);
        return;
    }

    if (userRelease)
        info.userLock = false;
    else
        info.managerLock = false;
    if (info.managerLock || info.userLock) return;

    // info goes with its entry: what the free needs is copied first.
    const int device = info.device;
    const size_t size = info.bytes;
    // The record of the device that the buffer was acquired on, which may not be the active one
    // now.
    DeviceMemoryRecord &rec = record(device);
    rec.lockBytes -= size;
    rec.lockBuffers -= 1;
    lockedBuffers.erase(it);

    if (!debugMode) {
        // The growing stamp orders releases across the lists of all sizes, so trimCache can find
        // the oldest by comparing their fronts.
        rec.freeBuffers[size].push_back(CachedBuffer{ptr, releases++});
        trimCache(rec);
    } else {
        rec.totalBuffers -= 1;
        rec.totalBytes -= size;
        freeNative(ptr, size, device);
    }
}

// Scans every list of every device, since neither the size nor the device of a bare pointer is
// known.
bool MemoryManager::isCached(void *ptr) const {
    for (const auto &rec : deviceRecords)
        for (const auto &entry : rec.freeBuffers)
            for (const CachedBuffer &cached : entry.second)
                if (cached.ptr == ptr) return true;
    return false;
}

void MemoryManager::freeByUser(void *ptr) {
    if (ptr == nullptr) return;
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (lockedBuffers.find(ptr) != lockedBuffers.end()) {
        release(ptr, true);
        return;
    }
    // Freeing a cached buffer natively would leave the cache handing out
    // freed memory.
    if (isCached(ptr)) return;
    nativeFree(ptr);
}

void MemoryManager::lockByUser(void *ptr) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (ptr == nullptr) return;
    auto it = lockedBuffers.find(ptr);
    if (it != lockedBuffers.end()) {
        // A flag, not a count: locking twice is undone by a single unlock.
        it->second.userLock = true;
        return;
    }
    const int device = activeDevice();
    record(device);  // an invalid active slot is refused before anything is recorded
    // Unknown memory is recorded as foreign with a size of 0 and no manager lock, as its real size
    // is not known here.
    lockedBuffers[ptr] = LockedBufferInfo{false, true, 0, true, false, device};
}

void MemoryManager::collectGarbageOn(DeviceMemoryRecord &rec) {
    // Each counted buffer is either locked or cached, so equal counts mean that the cache is
    // empty.
    if (rec.lockBuffers == rec.totalBuffers) return;
    for (auto &entry : rec.freeBuffers) {
        auto &ptrs = entry.second;
        while (!ptrs.empty()) {
            nativeFree(ptrs.back().ptr);
            rec.totalBytes -= entry.first;
            rec.totalBuffers -= 1;
            ptrs.pop_back();
        }
    }
    rec.freeBuffers.clear();
}

// Frees cached buffers, oldest release first, until the rest fits the bound. With 100 MB in total,
// 40 MB locked and a bound of 50 MB, the cache holds 60 MB and at least 10 MB must go. The buffer
// just released counts as cached, so one larger than the bound ends up freed itself.
void MemoryManager::trimCache(DeviceMemoryRecord &rec) {
    size_t freedBytes = 0;
    while (rec.totalBytes - rec.lockBytes > rec.maxCachedBytes) {
        // Each list is in release order: the oldest release is at the front
        // of one of them.
        auto oldest = rec.freeBuffers.begin();
        for (auto it = rec.freeBuffers.begin(); it != rec.freeBuffers.end(); ++it)
            if (it->second.front().released < oldest->second.front().released) oldest = it;
        if (oldest == rec.freeBuffers.end()) break;
        const size_t size = oldest->first;
        nativeFree(oldest->second.front().ptr);
        oldest->second.erase(oldest->second.begin());
        if (oldest->second.empty()) rec.freeBuffers.erase(oldest);
        rec.totalBytes -= size;
        rec.totalBuffers -= 1;
        if (size < rec.mappedBytes) freedBytes += size;
    }
    if (freedBytes == 0 || !rec.hostMemory) return;
    // Adds up over calls, so the heap is trimmed once per kTrimAfterBytes of freed memory and not
    // at every release.
    untrimmedBytes += freedBytes;
    if (untrimmedBytes < kTrimAfterBytes) return;
    untrimmedBytes = 0;
    trimHostHeap();
}

void MemoryManager::trimHostHeap() {
#if defined(__GLIBC__)
    // Asks glibc to give unused heap pages back to the system; with another C library the function
    // does nothing.
    malloc_trim(0);
#endif
}

void MemoryManager::collectGarbage() {
    if (debugMode) return;
    std::lock_guard<std::recursive_mutex> guard(mutex);
    collectGarbageOn(record(activeDevice()));
    returnFreedMemory();
}

void MemoryManager::collectAllDevices() {
    if (debugMode) return;
    std::lock_guard<std::recursive_mutex> guard(mutex);
    for (auto &rec : deviceRecords) collectGarbageOn(rec);
}

void MemoryManager::usageInfo(size_t *allocBytes, size_t *allocBuffers, size_t *lockBytes,
                              size_t *lockBuffers) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const DeviceMemoryRecord &rec = record(activeDevice());
    // The totals include cached buffers, so allocated minus locked is what the cache holds. Null
    // outputs are skipped.
    if (allocBytes) *allocBytes = rec.totalBytes;
    if (allocBuffers) *allocBuffers = rec.totalBuffers;
    if (lockBytes) *lockBytes = rec.lockBytes;
    if (lockBuffers) *lockBuffers = rec.lockBuffers;
}

size_t MemoryManager::maxByteCount() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return record(activeDevice()).maxBytes;
}

size_t MemoryManager::maxCachedByteCount() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return record(activeDevice()).maxCachedBytes;
}

size_t MemoryManager::stepSize() {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return memStepSize;
}

void MemoryManager::setStepSize(size_t step) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    // Buffers cached under the old step keep their sizes and are reused only if a newly rounded
    // request gives exactly the same size.
    memStepSize = step;
}

void MemoryManager::initByteLimits() {
    for (size_t i = 0; i < deviceRecords.size(); i++) {
        const size_t m = memorySize(static_cast<int>(i));
        if (m == 0) {
            deviceRecords[i].maxBytes = kDefaultMaxBytes;
            continue;
        }
        const double md = static_cast<double>(m);
        const double lessOneGiB = m < kDefaultMaxBytes ? 0.0 : md - 1073741824.0;
        const double threeQuarters = 0.75 * md;
        // The larger of all but 1 GiB and three quarters: 16 GiB gives 15 rather than 12, 2 GiB
        // gives 1.5 rather than 1, and the two meet at 4 GiB.
        deviceRecords[i].maxBytes =
            static_cast<size_t>(lessOneGiB > threeQuarters ? lessOneGiB : threeQuarters);
    }
    for (size_t i = 0; i < deviceRecords.size(); i++) {
        DeviceMemoryRecord &rec = deviceRecords[i];
        rec.hostMemory = sharesHostMemory(static_cast<int>(i));
        rec.mappedBytes = mappedBufferBytes(static_cast<int>(i));
        // Without an explicit bound, a device with memory of its own gets SIZE_MAX, which
        // trimCache can never exceed; its cache is emptied only by a collection.
        rec.maxCachedBytes = cacheBoundSet || rec.hostMemory ? cacheBound : SIZE_MAX;
    }
}

namespace {

// Sizes use steps of 1024: 1536 bytes print as 1.5 KB and 2097152 as 2 MB. The row is built in its
// own stream, so its width and precision settings do not stay on os.
void printRow(std::ostream &os, const void *ptr, size_t bytes, const char *lock,
              const char *userLock) {
    double size = static_cast<double>(bytes) / 1024.0;
    const char *unit = "KB";
    if (size >= 1024.0) {
        size /= 1024.0;
        unit = "MB";
    }
    char address[32];
    std::snprintf(address, sizeof(address), "%016" PRIXPTR, reinterpret_cast<uintptr_t>(ptr));
    common::TextStream row;
    row << std::right << "|  " << std::setw(14) << address << " "
        << " | " << std::setw(7) << std::setprecision(4) << size << " " << unit << " | "
        << std::setw(9) << lock << " | " << std::setw(9) << userLock << " |"
        << "\n";
    os << row.str();
}

}  // namespace

void MemoryManager::printBuffers(const char *msg, int device) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    const DeviceMemoryRecord &rec = record(device);
    common::TextStream os;
    os << (msg ? msg : "") << "\n";
    os << kSeparator << "\n"
       << "|     POINTER      |    SIZE    |  QL LOCK  | USER LOCK |"
       << "\n"
       << kSeparator << "\n";
    for (const auto &entry : lockedBuffers) {
        // Foreign entries have no known size, and lockedBuffers holds the buffers of all devices
        // together, so both kinds are filtered out here.
        if (entry.second.foreign || entry.second.device != device) continue;
        printRow(os, entry.first, entry.second.bytes, "Yes", entry.second.userLock ? "Yes" : "No");
    }
    for (const auto &entry : rec.freeBuffers)
        for (const CachedBuffer &cached : entry.second)
            printRow(os, cached.ptr, entry.first, "No", "No");
    os << kSeparator << "\n";
    std::cout << os.str() << std::flush;
}

}  // namespace common
