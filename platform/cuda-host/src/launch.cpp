// The launcher: configuration checks as a device makes them (including a
// kernel's launch bound and the addresses it is given), failure injection,
// the launch log, and the run of the grid, now or at the next
// synchronisation in the asynchronous mode.
#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <locale>
#include <sstream>
#include <unordered_map>

#include "fibers.hpp"
#include "state.hpp"

namespace cudahost {
namespace {

bool fits(const dim3 &d, const int (&limit)[3]) {
    return d.x <= unsigned(limit[0]) && d.y <= unsigned(limit[1]) && d.z <= unsigned(limit[2]);
}

bool empty(const dim3 &d) { return d.x == 0 || d.y == 0 || d.z == 0; }

cudaError_t checkConfig(const Runtime &rt, const KernelImage &image, const LaunchConfig &c) {
    if (rt.devices.empty()) return cudaErrorNoDevice;
    if (insideLaunch()) return cudaErrorNotSupported;
    if (!rt.validStream(c.stream) || rt.streamDevice(c.stream) != rt.current())
        return cudaErrorInvalidResourceHandle;
    const cudaDeviceProp &p = rt.devices[rt.current()].props;
    if (empty(c.grid) || empty(c.block)) return cudaErrorInvalidConfiguration;
    if (!fits(c.block, p.maxThreadsDim) || !fits(c.grid, p.maxGridSize))
        return cudaErrorInvalidConfiguration;
    unsigned long long threads = 1ull * c.block.x * c.block.y * c.block.z;
    if (threads > unsigned(p.maxThreadsPerBlock)) return cudaErrorInvalidConfiguration;
    // The kernel's own shared variables must fit by themselves (a device's
    // compiler refuses them), and the dynamic bytes in what they leave.
    if (image.staticSharedBytes > p.sharedMemPerBlock ||
        c.sharedBytes > p.sharedMemPerBlock - image.staticSharedBytes)
        return cudaErrorInvalidValue;
    if (image.bound && threads > image.bound) return cudaErrorLaunchOutOfResources;
    return cudaSuccess;
}

// The first argument that is neither null nor inside device memory of the
// current device (or a device variable), described for the diagnostic.
bool strayPointer(const Runtime &rt, const LaunchPointers &pointers, std::string &why) {
    for (size_t i = 0; i < pointers.size(); ++i) {
        const void *p = pointers[i];
        if (!p) continue;
        const Allocation *a = rt.findDeviceRange(p, 0);
        if (a && (a->device < 0 || a->device == rt.current())) continue;
        std::ostringstream s;
        s.imbue(std::locale::classic());
        s << "address " << p << " (device pointer " << i << " of the arguments) is "
          << (a ? "memory of another device" : "not device memory");
        why = s.str();
        return true;
    }
    return false;
}

// "void ns::k<int, 3>(int*, int)" -> "ns::k<int, 3>".
std::string withoutSignature(std::string name) {
    if (!name.empty() && name.back() == ')') {
        int depth = 0;
        for (size_t i = name.size(); i-- > 0;) {
            if (name[i] == ')')
                ++depth;
            else if (name[i] == '(' && --depth == 0) {
                name.erase(i);
                break;
            }
        }
    }
    if (name.compare(0, 5, "void ") == 0) name.erase(0, 5);
    return name;
}

// The kernel's name from its symbol where the symbol is visible, else its
// text at the launch site. Called with the runtime's lock held.
const std::string &kernelName(const void *kernel, const char *sourceName) {
    static auto &names = *new std::unordered_map<const void *, std::string>;  // never destroyed
    auto it = names.find(kernel);
    if (it != names.end()) return it->second;
    std::string name;
    Dl_info info;
    if (dladdr(kernel, &info) && info.dli_sname && info.dli_saddr == kernel) {
        int status = 0;
        char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        name = withoutSignature(status == 0 && demangled ? demangled : info.dli_sname);
        std::free(demangled);
    } else {
        name = sourceName ? sourceName : "kernel";
        if (name.size() > 1 && name.front() == '(' && name.back() == ')')
            name = name.substr(1, name.size() - 2);
    }
    return names.emplace(kernel, name).first->second;
}

std::string extent(const dim3 &d) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "(" << d.x << ", " << d.y << ", " << d.z << ")";
    return s.str();
}

}  // namespace

std::string LaunchRecord::text() const {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << kernel << " grid " << extent(grid) << " block " << extent(block) << " shared "
      << sharedBytes;
    if (status != cudaSuccess) s << " refused: " << cudaGetErrorName(status);
    return s.str();
}

std::vector<LaunchRecord> launchLog() {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    return std::vector<LaunchRecord>(rt.log.begin(), rt.log.end());
}

const LaunchRecord *lastLaunch() {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    return rt.log.empty() ? nullptr : &rt.log.back();
}

void clearLaunchLog() {
    Runtime &rt = runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    rt.log.clear();
}

namespace {

// Runs the grid of a launch that passed its checks: the work faults at once
// on an address the device cannot reach; in the asynchronous mode it is
// queued, otherwise it runs without the lock, so other host threads can go
// on. A failure is printed and recorded (in the log entry `logged`, or -1).
using GridRun = std::function<cudaError_t(const ExecutionConfig &, unsigned long long seed,
                                          std::string &diagnostic)>;
cudaError_t issueLaunch(Runtime &rt, std::unique_lock<std::recursive_mutex> &lock,
                        const std::string &name, bool faults, const std::string &stray, GridRun run,
                        long logged) {
    static std::atomic<unsigned long long> launches{0};
    ExecutionConfig execution = rt.config.execution;
    unsigned long long seed = execution.seed + 0x9e3779b97f4a7c15ull * launches.fetch_add(1);
    auto work = [name, run, execution, seed, faults, stray]() {
        std::string diagnostic = stray;
        cudaError_t s = faults ? cudaErrorIllegalAddress : run(execution, seed, diagnostic);
        if (s != cudaSuccess) {
            std::fprintf(stderr, "cudahost: kernel %s failed: %s", name.c_str(),
                         diagnostic.c_str());
            if (execution.randomOrder) std::fprintf(stderr, " (order seed %llu)", seed);
            std::fprintf(stderr, "\n");
        }
        return s;
    };
    if (rt.asynchronous()) return rt.submit(std::move(work));
    unsigned long long generation = platformGeneration();
    lock.unlock();
    cudaError_t status = work();
    lock.lock();
    if (status != cudaSuccess && generation == platformGeneration()) {
        if (logged >= 0 && size_t(logged) < rt.log.size() && rt.log[size_t(logged)].kernel == name)
            rt.log[size_t(logged)].status = status;
        rt.record(status);
    }
    return status;
}

}  // namespace

cudaError_t launchKernel(const char *sourceName, const void *kernel, const LaunchConfig &config,
                         ThreadBody body, std::shared_ptr<void> context,
                         const LaunchPointers &pointers) {
    Runtime &rt = runtime();
    std::unique_lock<std::recursive_mutex> lock(rt.mutex);
    cudaError_t status = rt.enter();
    if (status == cudaSuccess) status = rt.takeFault(Fault::Launch);
    const KernelImage &image = kernelImage(kernel);
    if (status == cudaSuccess) status = checkConfig(rt, image, config);
    if (rt.log.size() == launchLogLimit) rt.log.pop_front();
    std::string name = kernelName(kernel, sourceName);
    rt.log.push_back(LaunchRecord{name, config.grid, config.block, config.sharedBytes,
                                  config.stream, rt.current(), status});
    if (status != cudaSuccess) return rt.record(status);
    GridRun run = [config, &image, body, context](const ExecutionConfig &execution,
                                                  unsigned long long seed,
                                                  std::string &diagnostic) {
        return runGrid(config, image, body, context.get(), execution, seed, diagnostic);
    };
    std::string stray;
    const bool faults = strayPointer(rt, pointers, stray);
    return issueLaunch(rt, lock, name, faults, stray, std::move(run), long(rt.log.size()) - 1);
}

namespace {

// The checks of a launch that is not entered in the log (the JIT's, a
// library's): the sticky error, an injected launch fault, the device and
// the stream.
cudaError_t checkUnloggedLaunch(Runtime &rt, cudaStream_t stream) {
    cudaError_t status = rt.enter();
    // An injected launch fault reaches this kind of launch as well.
    if (status == cudaSuccess) status = rt.takeFault(Fault::Launch);
    if (status == cudaSuccess && rt.devices.empty()) status = cudaErrorNoDevice;
    if (status == cudaSuccess && insideLaunch()) status = cudaErrorNotSupported;
    if (status == cudaSuccess &&
        (!rt.validStream(stream) || rt.streamDevice(stream) != rt.current()))
        status = cudaErrorInvalidResourceHandle;
    // A launch of the driver interface that is refused leaves the runtime's
    // last error alone; only an error that spoils the context (sticky) is
    // the runtime's as well.
    if (status != cudaSuccess) return isStickyStatus(status) ? rt.record(status) : status;
    return cudaSuccess;
}

// The first range that does not lie inside one allocation of the current
// device (or a device variable), described for the diagnostic.
bool strayRange(const Runtime &rt, const DeviceRanges &ranges, std::string &why) {
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].bytes == 0) continue;
        const Allocation *a = rt.findDeviceRange(ranges[i].pointer, ranges[i].bytes);
        if (a && (a->device < 0 || a->device == rt.current())) continue;
        std::ostringstream s;
        s.imbue(std::locale::classic());
        s << ranges[i].bytes << " bytes at " << ranges[i].pointer << " (operand " << i << ") are "
          << (a ? "memory of another device" : "not device memory of one allocation");
        why = s.str();
        return true;
    }
    return false;
}

}  // namespace

cudaError_t launchGrid(const char *name, cudaStream_t stream, ThreadBody run,
                       std::shared_ptr<void> context, const LaunchPointers &pointers) {
    Runtime &rt = runtime();
    std::unique_lock<std::recursive_mutex> lock(rt.mutex);
    if (cudaError_t status = checkUnloggedLaunch(rt, stream)) return status;
    GridRun whole = [run, context](const ExecutionConfig &, unsigned long long, std::string &) {
        run(context.get());
        return cudaSuccess;
    };
    std::string stray;
    const bool faults = strayPointer(rt, pointers, stray);
    return issueLaunch(rt, lock, name, faults, stray, std::move(whole), -1);
}

cudaError_t launchLibraryWork(const char *name, cudaStream_t stream, LibraryWork work,
                              const DeviceRanges &ranges) {
    Runtime &rt = runtime();
    std::unique_lock<std::recursive_mutex> lock(rt.mutex);
    if (cudaError_t status = checkUnloggedLaunch(rt, stream)) return status;
    GridRun whole = [work](const ExecutionConfig &, unsigned long long, std::string &diagnostic) {
        const cudaError_t status = work();
        if (status != cudaSuccess) diagnostic = "the routine read outside its operands";
        return status;
    };
    std::string stray;
    const bool faults = strayRange(rt, ranges, stray);
    return issueLaunch(rt, lock, name, faults, stray, std::move(whole), -1);
}

}  // namespace cudahost
