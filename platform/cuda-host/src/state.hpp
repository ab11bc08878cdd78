// The stand-in's process-wide state: the simulated devices, live
// allocations and streams, the error slot, pending faults and the launch
// log. Internal to the stand-in.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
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

// Work queued in the asynchronous mode: it returns the status it ends with.
using QueuedWork = std::function<cudaError_t()>;

struct DeviceState {
    DeviceConfig config;
    cudaDeviceProp props;
    size_t used = 0;
    cudaError_t stickyError = cudaSuccess;  // a fault that spoils every later call
    std::deque<QueuedWork> queue;           // work not yet run, in issue order
    size_t waits = 0;                       // synchronisations that found queued work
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
    // Every call that reads or changes the state holds this lock; launches
    // release it while their blocks run.
    std::recursive_mutex mutex;

    std::map<uintptr_t, Allocation> allocations;  // device memory by base address
    std::set<void *> pinned;
    std::set<CUstream_st *> streams;
    std::set<CUevent_st *> events;

    PendingFault faults[3];
    std::deque<LaunchRecord> log;

    // The calling host thread's current device and error slot, as the
    // runtime keeps them per host thread; a new platform resets both.
    int current() const;
    void setCurrent(int device);
    cudaError_t &lastError();
    // The sticky error of the current device, or cudaSuccess.
    cudaError_t stickyError() const;
    void clearStickyError();

    // The asynchronous mode queues work per device until a synchronisation.
    bool asynchronous() const { return config.execution.asynchronous; }
    // Runs `work` now, or queues it on the current device in the
    // asynchronous mode (returning cudaSuccess).
    cudaError_t submit(QueuedWork work);
    // Runs the queued work of a device (or of every device for -1), in issue
    // order; a failure becomes the device's sticky error and is returned.
    cudaError_t drain(int device);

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

// The identity of the platform now in place; a new one per configure().
unsigned long long platformGeneration();

bool isStickyStatus(cudaError_t status);

// Runs a runtime call: a sticky error or an injected fault preempts it, and
// its status goes into the error slot.
template <typename Body>
cudaError_t runtimeCall(Body body) {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    cudaError_t status = rt.enter();
    if (status == cudaSuccess) status = body(rt);
    return rt.record(status);
}

DeviceState makeDevice(const DeviceConfig &config, int ordinal);
PlatformConfig configFromEnvironment();

}  // namespace cudahost
