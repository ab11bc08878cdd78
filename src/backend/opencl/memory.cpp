#include "memory.hpp"
#include <core/retired_addresses.hpp>
#include <tables/instances.hpp>

#include "address_limit.hpp"
#include "code_loading.hpp"
#include <core/address_space.hpp>
#include "err_opencl.hpp"
#include "exit_steps.hpp"
#include "platform.hpp"
#include "types.hpp"
#include "kernel/forgotten_contexts.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace opencl {

namespace {

// The library's live cl::Buffer wrappers by handle, and the one shared
// reference of each buffer that arrays hold.
struct BufferRegistry {
    std::mutex mutex;
    std::map<cl_mem, cl::Buffer *> handles;
    std::map<cl::Buffer *, std::weak_ptr<cl::Buffer>> shares;
    // The handles the library created itself (nativeAlloc), until it frees them.
    std::set<cl_mem> made;
};

BufferRegistry &registry() {
    static auto *reg = new BufferRegistry();  // outlives the managers at exit
    return *reg;
}

// The cl_mem handles that the library's release destroyed (its reference
// was their last), kept across pool resets; never destroyed, so frees at
// process exit still find it.
common::RetiredAddresses &freedDeviceMemory() {
    static auto *freed = new common::RetiredAddresses();
    return *freed;
}

void registerHandle(cl::Buffer *buffer) {
    BufferRegistry &reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    reg.handles[(*buffer)()] = buffer;
}

// Forgets the wrapper; true when the library created its handle.
bool forgetHandle(cl::Buffer *buffer) {
    BufferRegistry &reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    auto it = reg.handles.find((*buffer)());
    if (it != reg.handles.end() && it->second == buffer) reg.handles.erase(it);
    return reg.made.erase((*buffer)()) != 0;
}

void noteMade(cl::Buffer *buffer) {
    BufferRegistry &reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    reg.made.insert((*buffer)());
}

// Memory records for every index that can become active, user-added devices
// included; built after the device manager so that it outlives the pools.
int managedSlots() {
    (void)getDeviceCount();
    return kMaxDevices;
}

size_t slotMemorySize(int device) {
    return device < getDeviceCount() ? deviceTotalMemory(device) : 0;
}

// A buffer larger than the active device makes at once is refused as out of
// memory, as a device without the memory refuses it; clCreateBuffer would
// fail it as an invalid size, which is no answer a caller can act on. The
// pool never asks for zero bytes (it hands out no buffer for them), so no
// empty buffer is ever requested either.
void checkBufferSize(size_t bytes) {
    const cl_ulong largest = deviceAt(-1).getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>();
    if (bytes <= largest) return;
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Out of memory: a buffer of %zu bytes is larger than the %llu bytes the "
                  "device allocates at once",
                  bytes, static_cast<unsigned long long>(largest));
    QL_ERROR(text, QL_ERR_OUT_OF_MEMORY);
}

// Per device: mapped host address -> the buffer that backs it, for the
// pinned pool. Kept apart from the pool so that the pool's declaration is the
// one both backends share; never destroyed (the pool clears it when it goes).
std::vector<std::map<void *, cl::Buffer>> &pinnedBuffers() {
    static auto *mapped =
        new std::vector<std::map<void *, cl::Buffer>>(static_cast<size_t>(kMaxDevices));
    return *mapped;
}

cl::Buffer *toBuffer(void *ptr) {
    cl::Buffer *known = bufferOfHandle(static_cast<cl_mem>(ptr));
    return known ? known : static_cast<cl::Buffer *>(ptr);
}

}  // namespace

// The host's room is asked for with an allocation that is not touched and is
// freed at once, so that what the host cannot hold is refused while the
// call can still say so.
bool hostHasRoom(size_t bytes) {
    if (!hostUnifiedMemory(deviceAt(-1))) return true;
    void *room = std::malloc(bytes);
    if (room == nullptr) return false;
    std::free(room);
    return true;
}

namespace {

[[noreturn]] void refuseHostRoom(size_t bytes) {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Out of memory: the host, whose memory the device uses, cannot hold %zu "
                  "bytes of buffers",
                  bytes);
    QL_ERROR((text + common::addressLimitNote()).c_str(), QL_ERR_OUT_OF_MEMORY);
}

}  // namespace

void checkHostRoom(size_t bytes) {
    if (!hostHasRoom(bytes)) refuseHostRoom(bytes);
}

void checkBuildRoom(bool binaries, size_t buffers) {
    const size_t compiler = kCompilerRoom + (binaries ? kBinariesRoom : 0);
    if (buffers <= SIZE_MAX - compiler && hostHasRoom(compiler + buffers)) return;
    char text[240];
    if (buffers == 0)
        std::snprintf(text, sizeof(text),
                      "Out of memory: the host, whose memory the device uses, cannot hold the "
                      "%zu bytes the device compiler needs to build a program",
                      compiler);
    else
        std::snprintf(text, sizeof(text),
                      "Out of memory: the host, whose memory the device uses, cannot hold %zu "
                      "bytes of buffers beside the %zu bytes the device compiler needs to build "
                      "the call's programs",
                      buffers, compiler);
    QL_ERROR((text + common::addressLimitNote()).c_str(), QL_ERR_OUT_OF_MEMORY);
}

namespace {

// The device-library calls that have been let through, by context: their
// programs are built. A forgotten context's entries go at the next look,
// before its handle can name a new context.
struct LibraryCalls {
    std::mutex mutex;
    std::set<std::pair<cl_context, std::string>> done;
    std::uint64_t forgottenSeen = 0;

    void dropForgottenContexts() {
        if (kernel::forgottenContextCount.load(std::memory_order_acquire) == forgottenSeen) return;
        for (cl_context gone : kernel::forgottenContextsSince(forgottenSeen))
            for (auto it = done.begin(); it != done.end();)
                it = it->first == gone ? done.erase(it) : std::next(it);
    }
};

LibraryCalls &libraryCalls() {
    static auto *calls = new LibraryCalls();  // device-library calls at exit still use it
    return *calls;
}

}  // namespace

void checkLibraryRoom(const std::string &call, size_t buffers) {
    LibraryCalls &calls = libraryCalls();
    const std::pair<cl_context, std::string> key(activeContext()(), call);
    bool built = false;
    {
        std::lock_guard<std::mutex> guard(calls.mutex);
        calls.dropForgottenContexts();
        built = calls.done.count(key) != 0;
    }
    if (built) {
        checkHostRoom(buffers);
        return;
    }
    checkBuildRoom(true, buffers);
    std::lock_guard<std::mutex> guard(calls.mutex);
    calls.done.insert(key);
}

namespace {

// The frees of the guarded mode held while a plugin's static objects ran
// behind a kernel's code still loading have their guards checked at exit at
// the latest, once the queues have finished.
void checkPoolsHeldFreesAtExit() noexcept { devicePool().checkHeldFreesAtExit(); }

}  // namespace

MemoryManager::MemoryManager() : common::MemoryManager(managedSlots(), 1000, false) {
    initByteLimits();
    if (isGuarded()) runAtExit(checkPoolsHeldFreesAtExit);
}

MemoryManager::~MemoryManager() {
    finishQueues();
    try {
        collectAllDevices();
    } catch (...) {
        // The process is ending; nothing can be reported any more.
    }
}

int MemoryManager::activeDevice() { return activeDeviceIndex(); }

size_t MemoryManager::memorySize(int device) { return slotMemorySize(device); }

// A slot without a device yet (one the user may add) counts as the host's.
bool MemoryManager::sharesHostMemory(int device) {
    return device >= getDeviceCount() || hostUnifiedMemory(deviceAt(device));
}

namespace {

// The buffers of a CPU device from kMappedBufferBytes on (the least size
// that the C library maps on its own, before its threshold rises with the
// blocks freed) lie in pages the library maps for each of them, apart from
// the host heap: the runtime would otherwise take them from the heap, among
// its own small objects, which keep the pages of freed buffers from being
// given back and scatter the free memory into pieces that new sizes do not
// fit. A destroyed buffer's pages are kept, up to kSparePageBytes, for the
// next buffers, which take them without faulting them in again (a loop at
// new sizes frees at each pass about what its next pass allocates); the rest
// are unmapped at once. Smaller buffers stay in the heap, where they fit
// the pieces and a page or a mapping each would cost more.
constexpr size_t kMappedBufferBytes = size_t(128) << 10;
constexpr size_t kSparePageBytes = size_t(32) << 20;
constexpr size_t kSpareRanges = 32;

size_t pageSize() {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

struct PageRange {
    void *address;
    size_t length;
};

class SparePages {
    std::mutex mutex;
    PageRange ranges[kSpareRanges] = {};
    size_t count = 0;
    size_t bytes = 0;

    void remove(size_t i) {
        bytes -= ranges[i].length;
        ranges[i] = ranges[--count];
    }

  public:
    // Keeps the pages of range, unmapping smaller kept ranges to make room
    // (a larger range serves more sizes); false: there is none, and the
    // caller unmaps them.
    bool keep(PageRange range) {
        if (range.length > kSparePageBytes) return false;
        std::lock_guard<std::mutex> guard(mutex);
        while (count == kSpareRanges || bytes + range.length > kSparePageBytes) {
            size_t smallest = 0;
            for (size_t i = 1; i < count; i++)
                if (ranges[i].length < ranges[smallest].length) smallest = i;
            if (ranges[smallest].length >= range.length) return false;
            munmap(ranges[smallest].address, ranges[smallest].length);
            remove(smallest);
        }
        ranges[count++] = range;
        bytes += range.length;
        return true;
    }

    // Mapped pages of length bytes (a multiple of the page size), from the
    // kept pages where there are any, else newly mapped; null if the host
    // has no room.
    void *take(size_t length) {
        PageRange found{nullptr, 0};
        {
            std::lock_guard<std::mutex> guard(mutex);
            // The smallest range that holds length, else the largest.
            size_t best = count;
            for (size_t i = 0; i < count; i++)
                if (ranges[i].length >= length &&
                    (best == count || ranges[i].length < ranges[best].length))
                    best = i;
            if (best == count)
                for (size_t i = 0; i < count; i++)
                    if (i == 0 || ranges[i].length > ranges[best].length) best = i;
            if (best < count) {
                found = ranges[best];
                remove(best);
                if (found.length > length) {
                    // The rest stays kept, as its own range, where a buffer
                    // that maps its pages fits in it.
                    const PageRange rest{static_cast<char *>(found.address) + length,
                                         found.length - length};
                    if (rest.length >= kMappedBufferBytes) {
                        ranges[count++] = rest;
                        bytes += rest.length;
                    } else {
                        munmap(rest.address, rest.length);
                    }
                    found.length = length;
                }
            }
        }
        if (found.address != nullptr && found.length < length) {
            // Grown where there is room, else moved: the pages it has move
            // with it, only the new ones are faulted in.
            void *grown = mremap(found.address, found.length, length, MREMAP_MAYMOVE);
            if (grown != MAP_FAILED) return grown;
            munmap(found.address, found.length);
            found.address = nullptr;
        }
        if (found.address != nullptr) return found.address;
        void *mapped =
            mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : mapped;
    }

    void unmapAll() {
        std::lock_guard<std::mutex> guard(mutex);
        for (size_t i = 0; i < count; i++) munmap(ranges[i].address, ranges[i].length);
        count = 0;
        bytes = 0;
    }
};

SparePages &sparePages() {
    static auto *spares = new SparePages();  // buffers destroyed at exit still use it
    return *spares;
}

// Called by the runtime as it destroys a buffer of mapped pages, after the
// last command that used it; it must not throw into the runtime.
void CL_CALLBACK releasePages(cl_mem, void *data) {
    auto *range = static_cast<PageRange *>(data);
    bool kept = false;
    try {
        kept = sparePages().keep(*range);
    } catch (...) {
        // Not kept: unmapped below.
    }
    if (!kept) munmap(range->address, range->length);
    delete range;
}

// Whether the active device's buffers lie in pages of the library's own.
bool mapsBufferPages() {
    return activeDeviceType() == CL_DEVICE_TYPE_CPU && hostUnifiedMemory(deviceAt(-1));
}

// A buffer of bytes on the active device, in pages of its own that the
// runtime uses in place.
cl::Buffer *mappedBuffer(size_t bytes) {
    const size_t length = (bytes + pageSize() - 1) / pageSize() * pageSize();
    void *address = sparePages().take(length);
    if (address == nullptr) refuseHostRoom(bytes);
    PageRange *range = nullptr;
    cl::Buffer *buffer = nullptr;
    try {
        range = new PageRange{address, length};
        buffer = new cl::Buffer(activeContext(), CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, bytes,
                                address);
    } catch (...) {
        delete range;
        munmap(address, length);
        throw;
    }
    if (clSetMemObjectDestructorCallback((*buffer)(), releasePages, range) != CL_SUCCESS) {
        delete buffer;
        delete range;
        munmap(address, length);
        refuseHostRoom(bytes);
    }
    return buffer;
}

}  // namespace

size_t MemoryManager::mappedBufferBytes(int device) {
    if (device >= getDeviceCount() || !hostUnifiedMemory(deviceAt(device)) ||
        deviceAt(device).getInfo<CL_DEVICE_TYPE>() != CL_DEVICE_TYPE_CPU)
        return SIZE_MAX;
    return kMappedBufferBytes;
}

void MemoryManager::returnFreedMemory() { sparePages().unmapAll(); }

void *MemoryManager::nativeAlloc(const size_t bytes) {
    try {
        checkBufferSize(bytes);
        if (bytes >= kMappedBufferBytes && mapsBufferPages()) {
            auto *buffer = mappedBuffer(bytes);
            freedDeviceMemory().erase((*buffer)());
            registerHandle(buffer);
            noteMade(buffer);
            return buffer;
        }
        checkHostRoom(bytes);
        auto *buffer = new cl::Buffer(activeContext(), CL_MEM_READ_WRITE, bytes);
        freedDeviceMemory().erase((*buffer)());
        registerHandle(buffer);
        noteMade(buffer);
        return buffer;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

void MemoryManager::nativeFree(void *ptr) {
    if (ptr == nullptr) return;
    auto *buffer = static_cast<cl::Buffer *>(ptr);
    const cl_mem mem = (*buffer)();
    const bool made = forgetHandle(buffer);
    try {
        // A handle the library created dies with its release (commands still
        // queued on it hold references of the platform's own, which do not
        // make it anyone's to free); an adopted one dies when the library's
        // reference is its last. A handle the caller still holds a reference
        // of stays the caller's to free.
        if (made || buffer->getInfo<CL_MEM_REFERENCE_COUNT>() == 1) freedDeviceMemory().add(mem);
    } catch (...) {
        // Without its count or room to note it, a later second free is not
        // caught.
    }
    delete buffer;  // releases the cl_mem; its status is not looked at
}

// Kernels, maps and size queries see the base buffer itself, its back guard
// included: the implementation's copies of rectangles fail on a sub-buffer
// (PoCL 3.1 crashes copying from one), so there is no front guard.
size_t MemoryManager::frontGuard() { return 0; }

bool MemoryManager::copyWouldWaitForever() { return waitWouldHangUnderLoaderLock(); }

// A guard's write waits for the work queued before it, but not where that
// would wait for ever (a plugin's static objects allocating behind a
// kernel's code still loading): an allocation is never refused, and the
// write, queued, still comes before any work queued after it. Its source,
// the guards' pattern, outlives it.
void MemoryManager::nativeWrite(int device, void *base, size_t offset, const void *src,
                                size_t size) {
    const cl_bool wait = waitWouldHangUnderLoaderLock() ? CL_FALSE : CL_TRUE;
    try {
        deviceQueue(device).enqueueWriteBuffer(*static_cast<cl::Buffer *>(base), wait, offset, size,
                                               src);
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

// The free that would read the guards then holds its buffer (see
// copyWouldWaitForever); a read that would still wait for ever is refused.
void MemoryManager::nativeRead(int device, void *base, size_t offset, void *dst, size_t size) {
    refuseWaitUnderLoaderLock();
    try {
        deviceQueue(device).enqueueReadBuffer(*static_cast<cl::Buffer *>(base), CL_TRUE, offset,
                                              size, dst);
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

MemoryManagerPinned::MemoryManagerPinned() : common::MemoryManager(managedSlots(), 1000, false) {
    initByteLimits();
}

MemoryManagerPinned::~MemoryManagerPinned() {
    finishQueues();
    try {
        collectAllDevices();
    } catch (...) {
        // The process is ending; nothing can be reported any more.
    }
    // Whatever is still mapped is released without unmapping.
    for (auto &device : pinnedBuffers()) device.clear();
}

int MemoryManagerPinned::activeDevice() { return activeDeviceIndex(); }

size_t MemoryManagerPinned::memorySize(int device) { return slotMemorySize(device); }

void *MemoryManagerPinned::nativeAlloc(const size_t bytes) {
    try {
        checkBufferSize(bytes);
        cl::Buffer buffer(activeContext(), CL_MEM_ALLOC_HOST_PTR, bytes);
        void *host =
            activeQueue().enqueueMapBuffer(buffer, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, bytes);
        pinnedBuffers()[static_cast<size_t>(activeDeviceIndex())][host] = buffer;
        return host;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

void MemoryManagerPinned::nativeFree(void *ptr) {
    // The buffer is unmapped on the queue of the device it was mapped on,
    // whichever device is active now.
    std::vector<std::map<void *, cl::Buffer>> &mapped = pinnedBuffers();
    for (size_t device = 0; device < mapped.size(); device++) {
        auto it = mapped[device].find(ptr);
        if (it == mapped[device].end()) continue;
        try {
            deviceQueue(static_cast<int>(device)).enqueueUnmapMemObject(it->second, ptr);
        } catch (const cl::Error &err) {
            QL_CL_ERROR(err);
        }
        mapped[device].erase(it);
        return;
    }
}

// The pools are never destroyed: a call at exit still finds them, and
// nothing is released into the OpenCL runtime while it shuts down (device
// memory goes with the process).
MemoryManager &devicePool() {
    static auto *pool = new MemoryManager;
    return *pool;
}

MemoryManagerPinned &pinnedPool() {
    static auto *pool = new MemoryManagerPinned;
    return *pool;
}

cl::Buffer *allocDeviceBuffer(dim_t bytes) {
    return static_cast<cl::Buffer *>(devicePool().acquire(static_cast<size_t>(bytes), false));
}

void freeDeviceBuffer(cl::Buffer *buffer) { devicePool().release(buffer, false); }

std::shared_ptr<cl::Buffer> shareBuffer(cl::Buffer *buffer) {
    if (buffer == nullptr) return std::shared_ptr<cl::Buffer>(nullptr, freeDeviceBuffer);
    BufferRegistry &reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    std::weak_ptr<cl::Buffer> &entry = reg.shares[buffer];
    if (std::shared_ptr<cl::Buffer> live = entry.lock()) return live;
    std::shared_ptr<cl::Buffer> shared(buffer, [](cl::Buffer *b) {
        {
            BufferRegistry &r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            auto it = r.shares.find(b);
            if (it != r.shares.end() && it->second.expired()) r.shares.erase(it);
        }
        freeDeviceBuffer(b);
    });
    entry = shared;
    return shared;
}

cl::Buffer *bufferOfHandle(cl_mem mem) {
    if (mem == nullptr) return nullptr;
    BufferRegistry &reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    auto it = reg.handles.find(mem);
    return it == reg.handles.end() ? nullptr : it->second;
}

cl::Buffer *adoptHandle(cl_mem mem) {
    // The caller's handle is live, whatever a buffer freed before at the same
    // address was.
    freedDeviceMemory().erase(mem);
    auto *buffer = new cl::Buffer(mem, false);
    registerHandle(buffer);
    return buffer;
}

bool isFreedHandle(cl_mem mem) { return freedDeviceMemory().contains(mem); }

template <typename T>
void *allocDeviceMemory(dim_t elements) {
    return devicePool().acquire(common::bufferBytes(elements, sizeof(T)), false);
}

template <typename T>
void freeDeviceMemory(void *buffer) {
    devicePool().release(buffer, false);
}

template <typename T>
void *allocPinned(dim_t elements) {
    return pinnedPool().acquire(common::bufferBytes(elements, sizeof(T)), false);
}

template <typename T>
void freePinned(void *ptr) {
    pinnedPool().release(ptr, false);
}

void *deviceAllocLocked(size_t bytes) {
    auto *buffer = static_cast<cl::Buffer *>(devicePool().acquire(bytes, true));
    return buffer ? static_cast<void *>((*buffer)()) : nullptr;
}

void deviceFreeLocked(void *handle) {
    if (handle == nullptr) return;
    const auto mem = static_cast<cl_mem>(handle);
    if (cl::Buffer *buffer = bufferOfHandle(mem)) {
        // The pool's buffer (in use or cached) loses its user lock; a caller's
        // cl_mem that arrays adopted is released by them, so nothing happens.
        devicePool().release(buffer, true);
        return;
    }
    // A handle the library destroyed is no handle any more.
    if (isFreedHandle(mem)) common::refuseFreedDeviceMemory();
    // A handle the library never wrapped is the caller's own: the pool frees
    // it at once, through a wrapper that takes over the caller's reference.
    devicePool().freeByUser(adoptHandle(mem));
}

void lockDevicePtr(void *ptr) { devicePool().lockByUser(toBuffer(ptr)); }

void unlockDevicePtr(void *ptr) { devicePool().unlockByUser(toBuffer(ptr)); }

QL_INSTANCES(allocDeviceMemory, QL_TYPE_TABLE)
QL_INSTANCES(freeDeviceMemory, QL_TYPE_TABLE)
QL_INSTANCES(allocPinned, QL_TYPE_TABLE)
QL_INSTANCES(freePinned, QL_TYPE_TABLE)

}  // namespace opencl
