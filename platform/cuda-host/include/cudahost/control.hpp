// Configuration of the simulated devices and the hooks tests use to steer
// the stand-in: failure injection and the launch log.
//
// Devices come from QL_CUDAHOST_DEVICES, read on first use, or from
// cudahost::configure, which replaces the whole platform at once:
//   unset or empty   one default device
//   "none"           no device
//   "k=v,...;k=v"    one device per ';'-separated entry, keys:
//                    name, memory (bytes, suffix K, M or G), cc (major.minor),
//                    clock (kHz), sms (multiprocessors), set (status of
//                    cudaSetDevice), stream (status of cudaStreamCreate),
//                    props (status of cudaGetDeviceProperties)
// QL_CUDAHOST_RUNTIME holds the platform-wide values, "k=v,...": runtime and
// driver (version numbers), count (status of cudaGetDeviceCount).
//
// QL_CUDAHOST_EXECUTION says how work runs, "k=v,...", read whenever a
// PlatformConfig is made (so it also holds for platforms that tests build):
//   order    random (default): the threads of a block start and resume in a
//            seeded random order and blocks run concurrently on a pool of
//            host threads; fixed: threads in index order, blocks one after
//            another on the launching thread (for debugging)
//   seed     the seed of the random order (a number)
//   workers  host threads that run blocks (default: up to 4)
//   async    1: launches, asynchronous copies and sets queue per device and
//            run at the next synchronisation, which reports their errors
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include <cuda_runtime.h>

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

namespace cudahost {

struct DeviceConfig {
    std::string name = "Quelor Simulated Device";
    size_t memory = size_t(2) << 30;
    int major = 7;
    int minor = 5;
    int clockRateKHz = 1500000;
    int multiProcessors = 40;
    cudaError_t setDeviceStatus = cudaSuccess;
    cudaError_t streamCreateStatus = cudaSuccess;
    cudaError_t propertiesStatus = cudaSuccess;
};

struct ExecutionConfig {
    bool randomOrder = true;
    unsigned long long seed = 0x5eed;
    int workers = 0;  // 0: the default
    bool asynchronous = false;
};

// Parses the text of QL_CUDAHOST_EXECUTION; throws std::invalid_argument.
ExecutionConfig parseExecution(const std::string &text);
// The execution settings of the environment (defaults where it is unset;
// a text that does not parse is reported on stderr and gives the defaults).
ExecutionConfig executionFromEnvironment();

struct PlatformConfig {
    std::vector<DeviceConfig> devices = std::vector<DeviceConfig>(1);
    int runtimeVersion = 13000;
    int driverVersion = 13000;
    cudaError_t deviceCountStatus = cudaSuccess;
    ExecutionConfig execution = executionFromEnvironment();
};

// Parses the texts of QL_CUDAHOST_DEVICES and QL_CUDAHOST_RUNTIME; throws
// std::invalid_argument naming the offending piece.
PlatformConfig parseConfig(const std::string &devices, const std::string &runtime = "");

// Replaces the platform: frees every allocation and stream, clears the error
// state, pending faults and the launch log, and makes device 0 current.
void configure(const PlatformConfig &config);
// configure() from the environment (or the default platform).
void reset();
const PlatformConfig &currentConfig();
// Changes how work runs on the platform in place, keeping its state.
void setExecution(const ExecutionConfig &execution);

// Failure injection: the next operation of the kind fails with `status`
// (after `skip` operations of that kind have succeeded). A call is any
// runtime function except the error queries; allocations and launches are
// calls too. Launches are those of compiled kernels and those of the JIT
// (cuLaunchKernel) alike.
enum class Fault { Call, Allocation, Launch };
void failNext(Fault kind, cudaError_t status, int skip = 0);
void clearFaults();

// Bytes allocated with cudaMalloc on a device, and the live allocation count.
size_t deviceMemoryInUse(int device);
size_t liveAllocations();
// The launches, copies and sets queued on a device in the asynchronous mode
// and not yet run: 0 right after a synchronisation.
size_t queuedWork(int device);
// The synchronisations on a device in the asynchronous mode that found
// queued work to run (each a wait for the device on a GPU), since the
// platform was configured.
size_t queuedWaits(int device);

struct LaunchRecord {
    std::string kernel;  // resolved function name where known, else source text
    dim3 grid;
    dim3 block;
    size_t sharedBytes;
    cudaStream_t stream;
    int device;
    cudaError_t status;  // cudaSuccess for a launch that ran
    std::string text() const;
};

// The most recent launches, oldest first (at most launchLogLimit of them).
std::vector<LaunchRecord> launchLog();
const LaunchRecord *lastLaunch();
void clearLaunchLog();
constexpr size_t launchLogLimit = 4096;

// Device memory of the current device for host-side test code: on the
// stand-in device memory is host memory, so a vector over it can be filled
// and read directly and handed to kernels, which take device memory only.
template <typename T>
struct DeviceAllocator {
    using value_type = T;
    DeviceAllocator() = default;
    template <typename U>
    DeviceAllocator(const DeviceAllocator<U> &) {}
    T *allocate(size_t n) {
        void *p = nullptr;
        if (cudaMalloc(&p, n * sizeof(T)) != cudaSuccess || !p) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { cudaFree(p); }
    bool operator==(const DeviceAllocator &) const { return true; }
    bool operator!=(const DeviceAllocator &) const { return false; }
};
template <typename T>
using DeviceVector = std::vector<T, DeviceAllocator<T>>;

}  // namespace cudahost

#pragma GCC visibility pop
