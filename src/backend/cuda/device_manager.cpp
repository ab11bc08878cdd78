#include "device_manager.hpp"

#include <core/c_locale.hpp>
#include <core/exit_address_limit.hpp>
#include <core/process_exit.hpp>
#include "err_cuda.hpp"
#include "jit/driver.hpp"
#include "memory.hpp"
#include <core/util.hpp>

#include <ql/defines.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace cuda {

namespace {

// Never destroyed: the memory pools free their caches through it at exit,
// and streams are never released anyway. Built under the lock by the first
// caller; host threads calling at once all get that one manager.
std::atomic<DeviceManager *> managerInstance{nullptr};
std::mutex managerMutex;

// Cleared by the first failed stream creation of the process: only that one
// may fall back to the following devices.
std::atomic<bool> streamFallbackPending{true};

struct CoresEntry {
    int key;  // major * 16 + minor
    int cores;
};

const CoresEntry kCoresTable[] = {
    {0x10, 8},   {0x11, 8},   {0x12, 8},   {0x13, 8},   {0x20, 32},  {0x21, 48},  {0x30, 192},
    {0x32, 192}, {0x35, 192}, {0x37, 192}, {0x50, 128}, {0x52, 128}, {0x53, 128},
};

// -1 < 0 < 1 as left's key is smaller, equal or larger.
template <typename T>
int compareKey(T left, T right) {
    return left > right ? 1 : (left < right ? -1 : 0);
}

int compareFlops(const DeviceRecord &l, const DeviceRecord &r) {
    return compareKey<std::uint64_t>(l.flops, r.flops);
}
int compareMemory(const DeviceRecord &l, const DeviceRecord &r) {
    return compareKey<std::uint64_t>(l.prop.totalGlobalMem, r.prop.totalGlobalMem);
}
int compareMajor(const DeviceRecord &l, const DeviceRecord &r) {
    return compareKey(l.prop.major, r.prop.major);
}
int compareMinor(const DeviceRecord &l, const DeviceRecord &r) {
    return compareKey(l.prop.minor, r.prop.minor);
}
int compareNative(const DeviceRecord &l, const DeviceRecord &r) {
    return compareKey(l.nativeId, r.nativeId);
}

using KeyCompare = int (*)(const DeviceRecord &, const DeviceRecord &);

// The default device from QL_CUDA_DEFAULT_DEVICE: unset or empty is 0; text
// that holds no int in range of the list warns and gives 0.
int defaultDeviceIndex(int deviceCount) {
    const std::string text = common::readEnvironment("QL_CUDA_DEFAULT_DEVICE");
    if (text.empty()) return 0;
    int index = -1;
    common::TextStream in(text);
    int value = 0;
    if (in >> value) index = value;
    if (index < 0 || index >= deviceCount) {
        // On standard error, apart from the program's own output.
        std::fprintf(stderr,
                     "WARNING: QL_CUDA_DEFAULT_DEVICE is out of range\n"
                     "Setting default device as 0\n");
        index = 0;
    }
    return index;
}

DeviceRecord readDevice(int nativeId) {
    DeviceRecord rec{};
    QL_CUDA_CHECK(cudaGetDeviceProperties(&rec.prop, nativeId));
    int clockKHz = 0;
    QL_CUDA_CHECK(cudaDeviceGetAttribute(&clockKHz, cudaDevAttrClockRate, nativeId));
    const int cores = coresPerMultiprocessor(rec.prop.major, rec.prop.minor);
    rec.flops = static_cast<std::uint64_t>(cores) * static_cast<std::uint64_t>(clockKHz) *
                static_cast<std::uint64_t>(rec.prop.multiProcessorCount);
    rec.nativeId = nativeId;
    return rec;
}

bool validIndex(const DeviceManager &m, int device) { return device >= 0 && device < m.count(); }

}  // namespace

int coresPerMultiprocessor(int major, int minor) {
    const int key = major * 16 + minor;
    for (const CoresEntry &entry : kCoresTable) {
        if (entry.key == key) return entry.cores;
    }
    return 0;
}

bool deviceBefore(int order, const DeviceRecord &left, const DeviceRecord &right) {
    static const KeyCompare kOrder0[] = {compareFlops, compareMemory, compareMajor, compareMinor,
                                         compareNative};
    static const KeyCompare kOrder1[] = {compareMemory, compareFlops, compareMajor, compareMinor,
                                         compareNative};
    static const KeyCompare kOrder2[] = {compareMajor, compareMinor, compareFlops, compareMemory,
                                         compareNative};
    static const KeyCompare kOrderNative[] = {compareNative};

    const KeyCompare *keys = kOrderNative;
    size_t keyCount = 1;
    switch (order) {
        case 0:
            keys = kOrder0;
            keyCount = 5;
            break;
        case 1:
            keys = kOrder1;
            keyCount = 5;
            break;
        case 2:
            keys = kOrder2;
            keyCount = 5;
            break;
        default:
            break;
    }
    for (size_t k = 0; k < keyCount; ++k) {
        const int c = keys[k](left, right);
        if (c != 0) return c > 0;
    }
    return false;
}

namespace {
std::atomic<unsigned long long> managerSerial{0};

// For one manager: the device that the library made current on this host
// thread, and the thread's own active index (-1 until it chooses one).
struct ThreadBinding {
    unsigned long long manager = 0;
    int nativeId = -1;
    int index = -1;
};
thread_local ThreadBinding binding;

// Waits for the work queued on the library's streams, ignoring failures.
void finishStreams() noexcept {
    const DeviceManager *manager = managerInstance.load(std::memory_order_acquire);
    if (manager == nullptr) return;
    for (int i = 0; i < manager->count() && i < DeviceManager::kMaxDevices; ++i)
        if (cudaStream_t stream = manager->stream(i)) (void)cudaStreamSynchronize(stream);
}

// Made on every host thread that binds a device. When the thread ends it
// waits for the work queued on the library's streams, ignoring failures; for
// the thread that calls exit this happens before the process destroys any
// static object, so queued work does not run after what it needs is gone
// (the memory pools, destroyed last, would otherwise wait for it then).
struct FinishStreamsAtThreadEnd {
    ~FinishStreamsAtThreadEnd() {
        common::noteThreadEnding();
        finishStreams();
    }
};

void finishStreamsAtThreadEnd() { thread_local FinishStreamsAtThreadEnd finisher; }
}  // namespace

DeviceManager::DeviceManager() : serial(++managerSerial), activeDevice(0), deviceCount(0) {
    common::liftAddressLimitAtExit();
    for (auto &stream : streams) stream.store(nullptr);
    const cudaError_t counted = cudaGetDeviceCount(&deviceCount);
    if (counted != cudaSuccess) {
        // Without the driver the runtime only says it is too old: name it.
        driver::requireDriver();
        QL_CUDA_CHECK(counted);
    }
    if (deviceCount == 0) throw std::runtime_error("No CUDA-Capable devices found");

    devices.reserve(static_cast<size_t>(deviceCount));
    for (int i = 0; i < deviceCount; ++i) devices.push_back(readDevice(i));
    sortDevices(0);

    // Beyond the stream table the manager serves no device: keep the best ones.
    if (devices.size() > static_cast<size_t>(kMaxDevices)) devices.resize(kMaxDevices);
    deviceCount = static_cast<int>(devices.size());

    const int index = defaultDeviceIndex(deviceCount);
    setActiveDevice(index, devices[static_cast<size_t>(index)].nativeId);
}

void DeviceManager::sortDevices(int order) {
    std::stable_sort(devices.begin(), devices.end(),
                     [order](const DeviceRecord &l, const DeviceRecord &r) {
                         return deviceBefore(order, l, r);
                     });
}

cudaError_t DeviceManager::ensureStream(int device) {
    std::lock_guard<std::mutex> lock(streamMutex);
    if (streams[device].load() != nullptr) return cudaSuccess;
    cudaStream_t created = nullptr;
    const cudaError_t status = cudaStreamCreate(&created);
    if (status == cudaSuccess) streams[device].store(created);
    return status;
}

int DeviceManager::setActiveDevice(int device, int nativeId) {
    if (device < 0 || device >= static_cast<int>(devices.size()) || device >= kMaxDevices) {
        return -1;
    }
    const int previous = activeIndex();
    if (nativeId == -1) nativeId = devices[static_cast<size_t>(device)].nativeId;

    QL_CUDA_CHECK(cudaSetDevice(nativeId));
    markBound(nativeId, device);
    const cudaError_t status = ensureStream(device);
    activeDevice = device;
    if (status == cudaSuccess) return previous;

    if (!streamFallbackPending.exchange(false)) QL_CUDA_CHECK(status);
    if (status != cudaErrorDevicesUnavailable) QL_CUDA_CHECK(status);
    fallBackFrom(device);
    return previous;
}

void DeviceManager::fallBackFrom(int device) {
    for (int next = device + 1;; ++next) {
        cudaGetLastError();
        if (next >= static_cast<int>(devices.size())) QL_CUDA_CHECK(cudaErrorDevicesUnavailable);
        QL_CUDA_CHECK(cudaSetDevice(devices[static_cast<size_t>(next)].nativeId));
        markBound(devices[static_cast<size_t>(next)].nativeId, next);
        const cudaError_t status = ensureStream(next);
        if (status == cudaErrorDevicesUnavailable) continue;
        QL_CUDA_CHECK(status);
        activeDevice = next;
        return;
    }
}

DeviceManager &deviceManager() {
    DeviceManager *manager = managerInstance.load(std::memory_order_acquire);
    if (manager != nullptr) return *manager;
    std::lock_guard<std::mutex> lock(managerMutex);
    manager = managerInstance.load(std::memory_order_relaxed);
    if (manager == nullptr) {
        manager = new DeviceManager();
        managerInstance.store(manager, std::memory_order_release);
        common::noteLibraryStarted(finishStreams);
    }
    return *manager;
}

int getBackend() { return QL_BACKEND_CUDA; }

int setDevice(int device) { return deviceManager().setActiveDevice(device, -1); }

void DeviceManager::markBound(int nativeId, int index) const {
    binding = ThreadBinding{serial, nativeId, index};
    finishStreamsAtThreadEnd();
}

// The active device is the process's, whichever thread set it last; each
// thread's own binding only says which runtime device it has set.
int DeviceManager::activeIndex() const { return activeDevice.load(); }

void DeviceManager::bindCallingThread() const {
    if (devices.empty()) return;
    const int native = devices[static_cast<size_t>(activeIndex())].nativeId;
    if (binding.manager == serial && binding.nativeId == native) return;
    const int own = binding.manager == serial ? binding.index : -1;
    // A failure stays in the runtime's error slot for the next check.
    if (cudaSetDevice(native) == cudaSuccess) markBound(native, own);
}

int activeDeviceIndex() {
    const DeviceManager &manager = deviceManager();
    manager.bindCallingThread();
    return manager.activeIndex();
}

int getDeviceCount() { return deviceManager().count(); }

cudaStream_t deviceStream(int device) {
    DeviceManager &m = deviceManager();
    if (!validIndex(m, device)) QL_ERROR("Invalid device index", QL_ERR_INVALID_ARGUMENT);
    cudaStream_t stream = m.stream(device);
    if (stream != nullptr) return stream;
    const int previous = m.activeIndex();
    m.setActiveDevice(device, -1);
    stream = m.stream(device);
    m.setActiveDevice(previous, -1);
    return stream;
}

void sync(int device) {
    DeviceManager &m = deviceManager();
    const int previous = m.activeIndex();
    m.setActiveDevice(device, -1);
    QL_CUDA_CHECK(cudaStreamSynchronize(deviceStream(m.activeIndex())));
    m.setActiveDevice(previous, -1);
}

int nativeDeviceId(int device) {
    const DeviceManager &m = deviceManager();
    return validIndex(m, device) ? m.record(device).nativeId : -1;
}

int deviceIndexOfNative(int nativeId) {
    const DeviceManager &m = deviceManager();
    for (int i = 0; i < m.count(); ++i) {
        if (m.record(i).nativeId == nativeId) return i;
    }
    return m.count();
}

cudaDeviceProp deviceProperties(int device) {
    const DeviceManager &m = deviceManager();
    return m.record(validIndex(m, device) ? device : 0).prop;
}

size_t deviceTotalMemory(int device) { return deviceProperties(device).totalGlobalMem; }

size_t hostMemorySize() { return common::physicalHostMemory(); }

bool doubleSupported(int) { return true; }

namespace testing {

void resetDeviceManager() {
    resetMemoryPools();
    std::lock_guard<std::mutex> lock(managerMutex);
    delete managerInstance.exchange(nullptr);
    streamFallbackPending = true;
}

}  // namespace testing

}  // namespace cuda
