// The stand-in's process-wide state: the simulated devices, live
// allocations and streams, the error slot, pending faults and the launch
// log. Internal to the stand-in.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cudahost/control.hpp"

struct CUstream_st {
    int device;
    unsigned int flags;
};

struct CUevent_st {
    int device;
    double recordedAt;  // seconds on the steady clock, or a negative value before recording
};

namespace cudahost {

struct DeviceState {
    DeviceConfig config;
    cudaDeviceProp props;
    size_t used = 0;
};

struct Allocation {
    size_t size;
    int device;  // -1 for a device variable whose address was taken
};

struct PendingFault {
    cudaError_t status = cudaSuccess;
    int skip = 0;
};

class Runtime {
   public:
    explicit Runtime(const PlatformConfig &config);
    ~Runtime();
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    PlatformConfig config;
    std::vector<DeviceState> devices;
    int current = 0;

    std::map<uintptr_t, Allocation> allocations;  // device memory by base address
    std::set<void *> pinned;
    std::set<CUstream_st *> streams;
    std::set<CUevent_st *> events;

    cudaError_t lastError = cudaSuccess;
    cudaError_t stickyError = cudaSuccess;  // a fault that spoils every later call
    PendingFault faults[3];
    std::deque<LaunchRecord> log;

    // Takes a pending fault of this kind when it is due; cudaSuccess otherwise.
    cudaError_t takeFault(Fault kind);
    // Notes a call's status in the error slot and returns it.
    cudaError_t record(cudaError_t status);
    // The status a call starts with: a sticky error, an injected call fault,
    // or success.
    cudaError_t enter();

    bool validDevice(int device) const { return device >= 0 && device < int(devices.size()); }
    // The allocation holding [p, p + bytes), or null.
    const Allocation *findDeviceRange(const void *p, size_t bytes) const;
    bool validStream(cudaStream_t stream) const;
    int streamDevice(cudaStream_t stream) const;
};

Runtime &runtime();

bool isStickyStatus(cudaError_t status);

// Runs a runtime call: a sticky error or an injected fault preempts it, and
// its status goes into the error slot.
template <typename Body>
cudaError_t runtimeCall(Body body) {
    Runtime &rt = runtime();
    cudaError_t status = rt.enter();
    if (status == cudaSuccess) status = body(rt);
    return rt.record(status);
}

DeviceState makeDevice(const DeviceConfig &config, int ordinal);
PlatformConfig configFromEnvironment();

}  // namespace cudahost
