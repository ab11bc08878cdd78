// The process-wide state of the stand-in and the test controls that replace it.
#include "state.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace cudahost {
namespace {

std::unique_ptr<Runtime> &instance() {
    static std::unique_ptr<Runtime> rt;
    return rt;
}

}  // namespace

Runtime::Runtime(const PlatformConfig &cfg) : config(cfg) {
    for (size_t i = 0; i < config.devices.size(); ++i)
        devices.push_back(makeDevice(config.devices[i], int(i)));
}

Runtime::~Runtime() {
    for (auto &a : allocations)
        if (a.second.device >= 0) std::free(reinterpret_cast<void *>(a.first));
    for (void *p : pinned) std::free(p);
    for (auto *s : streams) delete s;
    for (auto *e : events) delete e;
}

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
    if (stickyError == cudaSuccess && isStickyStatus(status)) stickyError = status;
    lastError = status;
    return status;
}

cudaError_t Runtime::enter() {
    if (stickyError != cudaSuccess) return stickyError;
    return takeFault(Fault::Call);
}

const Allocation *Runtime::findDeviceRange(const void *p, size_t bytes) const {
    uintptr_t addr = reinterpret_cast<uintptr_t>(p);
    auto it = allocations.upper_bound(addr);
    if (it == allocations.begin()) return nullptr;
    --it;
    uintptr_t offset = addr - it->first;
    if (offset > it->second.size || bytes > it->second.size - offset) return nullptr;
    return &it->second;
}

bool Runtime::validStream(cudaStream_t stream) const {
    return stream == nullptr || streams.count(stream) != 0;
}

int Runtime::streamDevice(cudaStream_t stream) const {
    return stream == nullptr ? current : stream->device;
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
    if (!rt) rt = std::make_unique<Runtime>(configFromEnvironment());
    return *rt;
}

void configure(const PlatformConfig &config) {
    auto &rt = instance();
    rt.reset();
    rt = std::make_unique<Runtime>(config);
}

void reset() { configure(configFromEnvironment()); }

const PlatformConfig &currentConfig() { return runtime().config; }

void failNext(Fault kind, cudaError_t status, int skip) {
    runtime().faults[int(kind)] = PendingFault{status, skip};
}

void clearFaults() {
    for (auto &f : runtime().faults) f = PendingFault{};
}

size_t deviceMemoryInUse(int device) {
    Runtime &rt = runtime();
    return rt.validDevice(device) ? rt.devices[device].used : 0;
}

size_t liveAllocations() {
    size_t live = 0;
    for (auto &a : runtime().allocations) live += a.second.device >= 0;
    return live;
}

void registerSymbol(void *symbol, size_t size) {
    runtime().allocations.emplace(reinterpret_cast<uintptr_t>(symbol), Allocation{size, -1});
}

}  // namespace cudahost
