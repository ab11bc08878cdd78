// The process-wide list of CUDA devices: their order, the active device and
// one stream per device. Two numberings meet here: the device index (the
// position in the sorted list, used everywhere in the library) and the native
// ordinal (the runtime's own number, used only with cudaSetDevice and the
// interop exports).
#pragma once

#include <devices.hpp>

#include <cuda_runtime.h>

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace cuda {

struct DeviceRecord {
    cudaDeviceProp prop;
    // Cores per multiprocessor x multiprocessors x clock rate in kHz.
    std::uint64_t flops;
    int nativeId;
};

// Cores per multiprocessor of a compute capability; 0 when not listed.
int coresPerMultiprocessor(int major, int minor);

// True when, under sort order `order`, `left` belongs before `right`. Every key
// is compared larger-first, the native ordinal last. Orders: 0 flops, memory,
// capability; 1 memory, flops, capability; 2 capability, flops, memory; any
// other value the native ordinal alone.
bool deviceBefore(int order, const DeviceRecord &left, const DeviceRecord &right);

class DeviceManager {
  public:
    // Streams live in a fixed table, so the manager serves at most this many
    // devices: the first ones of the order when the machine has more.
    static constexpr int kMaxDevices = 16;

    DeviceManager();
    DeviceManager(const DeviceManager &) = delete;
    DeviceManager &operator=(const DeviceManager &) = delete;

    // Makes `device` current in the runtime and active, creating its stream on
    // first use (nativeId -1: the device's own ordinal). Returns the previously
    // active index, or -1 when the index is refused (nothing changes then).
    int setActiveDevice(int device, int nativeId = -1);
    void sortDevices(int order);

    // The active device is per host thread, as the runtime's current device
    // is: the device this thread last made active, else the one any thread
    // made active last (so threads that never choose share the program's).
    int activeIndex() const;
    // Makes the active device current in the runtime on the calling thread
    // where it is not yet.
    void bindCallingThread() const;
    int count() const { return deviceCount; }
    const DeviceRecord &record(int device) const { return devices[static_cast<size_t>(device)]; }
    cudaStream_t stream(int device) const { return streams[device].load(); }

  private:
    // The status of creating the device's stream; success when it has one.
    cudaError_t ensureStream(int device);
    // Moves on from a device whose stream reported it unavailable to the next
    // device of the list that can make one.
    void fallBackFrom(int device);

    // Notes the calling thread's runtime device, and its own active index
    // (-1: it follows the program's).
    void markBound(int nativeId, int index) const;

    std::vector<DeviceRecord> devices;
    unsigned long long serial;      // tells this manager from earlier ones
    std::atomic<int> activeDevice;  // the device made active last, by any thread
    std::mutex streamMutex;
    int deviceCount;
    // Written once per device under streamMutex, read without it.
    std::atomic<cudaStream_t> streams[kMaxDevices];
};

// The manager, built on first use. A failed construction leaves nothing built,
// so the next call tries again.
DeviceManager &deviceManager();

// The device's stream, created when missing; the active device is kept.
cudaStream_t deviceStream(int device);
// The native ordinal of a device index; -1 outside the list.
int nativeDeviceId(int device);
// The first device index with that native ordinal; the device count if none.
int deviceIndexOfNative(int nativeId);
// A copy of the device's properties; the first device's for an index outside
// the list.
cudaDeviceProp deviceProperties(int device);
size_t deviceTotalMemory(int device);
size_t hostMemorySize();

namespace testing {
// Test seam: forgets the device manager (and, first, the memory pools that
// were sized from it) and the stream fallback, so that the next call lists the
// simulated devices afresh. Streams of the forgotten manager are not destroyed.
void resetDeviceManager();
}  // namespace testing

}  // namespace cuda
