// The process-wide state of the stand-in and the test controls that replace it.
#include "state.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace cudahost {
namespace {

// Never destroyed: calls at exit (from atexit handlers, static destructors)
// still find the devices; their memory goes with the process.
std::unique_ptr<Runtime> &instance() {
    // The unique_ptr itself lives on the heap, so no destructor runs for it at exit, while
    // configure() can still replace the Runtime it holds.
    static auto *rt = new std::unique_ptr<Runtime>;
    return *rt;
}

// Counts from 1 because a fresh ThreadSlot holds 0: a thread's first use therefore never matches
// and takes the reset path in threadSlot().
std::atomic<unsigned long long> generation{1};

// What the runtime keeps per host thread, valid for one platform.
struct ThreadSlot {
    unsigned long long generation = 0;
    int current = 0;
    cudaError_t lastError = cudaSuccess;
};

ThreadSlot &threadSlot() {
    thread_local ThreadSlot slot;
    // A slot left over from an earlier platform is replaced whole, which puts the thread back on
    // device 0 with an empty error slot. No thread has to be told about a configure(); it notices
    // on its next use.
    if (slot.generation != generation.load()) slot = ThreadSlot{generation.load()};
    return slot;
}

}  // namespace

unsigned long long platformGeneration() { return generation.load(); }

int Runtime::current() const { return threadSlot().current; }

void Runtime::setCurrent(int device) { threadSlot().current = device; }

cudaError_t &Runtime::lastError() { return threadSlot().lastError; }

cudaError_t Runtime::stickyError() const {
    // With no devices the current index 0 is not valid, so an empty platform reports no sticky
    // error and its calls still reach their bodies.
    int d = current();
    return validDevice(d) ? devices[d].stickyError : cudaSuccess;
}

void Runtime::clearStickyError() {
    int d = current();
    if (validDevice(d)) devices[d].stickyError = cudaSuccess;
}

// Run at once, the work hands its own status to the caller. Queued, it can only report through a
// later drain(), and the cudaSuccess returned here says no more than that it was accepted. Without
// a valid current device there is no queue, so the work runs now in either mode.
cudaError_t Runtime::submit(QueuedWork work) {
    if (!asynchronous() || !validDevice(current())) return work();
    devices[current()].queue.push_back(std::move(work));
    return cudaSuccess;
}

// Returns the first failure in device order, and within one device the sticky error comes before a
// refusal. If device 0 refused a launch for lack of memory and device 1 faulted, the refusal is
// returned and the fault stays on device 1. An earlier sticky error is reported even when the
// queue is empty.
cudaError_t Runtime::drain(int device) {
    cudaError_t first = cudaSuccess;
    for (int d = 0; d < int(devices.size()); ++d) {
        if (device >= 0 && d != device) continue;
        // Work that fails spoils the device: what was queued after it is
        // dropped, as a device stops at a fault. Work that found no host
        // memory to run in is a launch a device would have refused: it is
        // reported here and spoils nothing.
        cudaError_t refused = cudaSuccess;
        // Counted once per drain, not per item: three queued items run by one wait add 1.
        if (!devices[d].queue.empty()) ++devices[d].waits;
        while (!devices[d].queue.empty()) {
            QueuedWork work = std::move(devices[d].queue.front());
            devices[d].queue.pop_front();
            // Once the device is spoiled, the remaining items are popped without being called; the
            // cudaSuccess put in their place keeps the first fault as the sticky error.
            cudaError_t status = devices[d].stickyError != cudaSuccess ? cudaSuccess : work();
            if (status == cudaErrorMemoryAllocation) {
                if (refused == cudaSuccess) refused = status;
            } else if (status != cudaSuccess && devices[d].stickyError == cudaSuccess) {
                // A status outside the isStickyStatus() list, such as cudaErrorInvalidValue, is
                // stored as cudaErrorLaunchFailure.
                devices[d].stickyError = isStickyStatus(status) ? status : cudaErrorLaunchFailure;
            }
        }
        if (first == cudaSuccess) first = devices[d].stickyError;
        if (first == cudaSuccess) first = refused;
    }
    return first;
}

Runtime::Runtime(const PlatformConfig &cfg) : config(cfg) {
    for (size_t i = 0; i < config.devices.size(); ++i)
        devices.push_back(makeDevice(config.devices[i], int(i)));
}

Runtime::~Runtime() {
    // Entries with device -1 come from registerSymbol() and are variables, not heap blocks, so
    // they must not be freed.
    for (auto &a : allocations)
        if (a.second.device >= 0) std::free(reinterpret_cast<void *>(a.first));
    for (void *p : pinned) std::free(p);
    for (auto *s : streams) delete s;
    for (auto *e : events) delete e;
}

// A fault fires once and then clears itself. With skip 1, the first call lowers skip to 0 and
// succeeds, the second returns the status, and the third succeeds again.
cudaError_t Runtime::takeFault(Fault kind) {
    PendingFault &f = faults[int(kind)];
    if (f.status == cudaSuccess) return cudaSuccess;
    if (f.skip > 0) {
        --f.skip;
        return cudaSuccess;
    }
    cudaError_t status = f.status;
    f = PendingFault{};
    return status;
}

cudaError_t Runtime::record(cudaError_t status) {
    if (status == cudaSuccess) return status;
    int d = current();
    // Only the first sticky fault is kept on the device, while the thread's slot below takes the
    // latest error. A success returns before either, so it never erases an earlier error.
    if (validDevice(d) && devices[d].stickyError == cudaSuccess && isStickyStatus(status))
        devices[d].stickyError = status;
    lastError() = status;
    return status;
}

cudaError_t Runtime::enter() {
    // The sticky error is looked at first, so a call on a spoiled device does not use up a pending
    // fault or its skip count.
    if (cudaError_t sticky = stickyError()) return sticky;
    return takeFault(Fault::Call);
}

const Allocation *Runtime::findDeviceRange(const void *p, size_t bytes) const {
    uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    auto it = allocations.upper_bound(addr);
    if (it == allocations.begin()) return nullptr;
    --it;
    uintptr_t offset = addr - it->first;
    // Comparing with the room left avoids the overflow that addr + bytes could hit. For a block of
    // 64 bytes at 1000, address 1060 leaves 4: 4 bytes fit, 5 do not.
    if (offset > it->second.size || bytes > it->second.size - offset) return nullptr;
    return &it->second;
}

bool Runtime::validStream(cudaStream_t stream) const {
    return stream == nullptr || streams.count(stream) != 0;
}

int Runtime::streamDevice(cudaStream_t stream) const {
    return stream == nullptr ? current() : stream->device;
}

bool isStickyStatus(cudaError_t status) {
    switch (status) {
        case cudaErrorIllegalAddress:
        case cudaErrorLaunchTimeout:
        case cudaErrorAssert:
        case cudaErrorHardwareStackError:
        case cudaErrorIllegalInstruction:
        case cudaErrorMisalignedAddress:
        case cudaErrorInvalidAddressSpace:
        case cudaErrorInvalidPc:
        case cudaErrorLaunchFailure:
            return true;
        default:
            return false;
    }
}

Runtime &runtime() {
    auto &rt = instance();
    static std::once_flag once;
    std::call_once(once, [&] {
        // A platform already put in place by configure() is kept. If reading the environment
        // throws, call_once stays open and the next call tries again.
        if (!rt) rt = std::make_unique<Runtime>(configFromEnvironment());
    });
    return *rt;
}

void configure(const PlatformConfig &config) {
    auto &rt = instance();
    // The old platform goes first, along with its memory, streams and events, so handles and
    // Runtime references taken before this call are no longer valid.
    rt.reset();
    rt = std::make_unique<Runtime>(config);
    ++generation;
}

void setExecution(const ExecutionConfig &execution) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    // Work queued so far runs under the old settings before they change; a fault in it stays
    // behind as its device's sticky error.
    rt.drain(-1);
    rt.config.execution = execution;
}

void reset() { configure(configFromEnvironment()); }

const PlatformConfig &currentConfig() { return runtime().config; }

void failNext(Fault kind, cudaError_t status, int skip) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    rt.faults[int(kind)] = PendingFault{status, skip};
}

void clearFaults() {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    for (auto &f : rt.faults) f = PendingFault{};
}

size_t deviceMemoryInUse(int device) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    return rt.validDevice(device) ? rt.devices[device].used : 0;
}

size_t liveAllocations() {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    size_t live = 0;
    for (auto &a : rt.allocations) live += a.second.device >= 0;
    return live;
}

size_t queuedWork(int device) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    return rt.validDevice(device) ? rt.devices[device].queue.size() : 0;
}

size_t queuedWaits(int device) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    return rt.validDevice(device) ? rt.devices[device].waits : 0;
}

void registerSymbol(void *symbol, size_t size) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    // emplace() keeps an existing entry, so registering the same address again changes nothing.
    rt.allocations.emplace(reinterpret_cast<uintptr_t>(symbol), Allocation{size, -1});
}

}  // namespace cudahost
