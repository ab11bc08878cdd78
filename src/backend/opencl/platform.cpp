// The OpenCL device manager and the switches that depend on the active device.
#include "platform.hpp"
#include "address_limit.hpp"
#include "exit_steps.hpp"

#include <core/c_locale.hpp>
#include "err_opencl.hpp"
#include "pocl_cache.hpp"
#include <linalg/host_lapack.hpp>

#include <core/ArrayInfo.hpp>
#include <core/address_space.hpp>
#include <core/err_common.hpp>
#include <core/task_room.hpp>
#include <core/environment.hpp>
#include <core/exit_address_limit.hpp>
#include <core/host_blas_room.hpp>
#include <core/process_exit.hpp>
#include <core/thread_state.hpp>
#include <core/util.hpp>

#include <ql/defines.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace common {
int backendId() { return QL_BACKEND_OPENCL; }
}  // namespace common

namespace opencl {

namespace {

std::string stripNul(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

bool contains(const std::string &text, const char *word) {
    return text.find(word) != std::string::npos;
}

// Decides by one vendor list: the first word exactly one of the two has.
int vendorOrder(const std::string &lhs, const std::string &rhs,
                std::initializer_list<const char *> words) {
    for (const char *word : words) {
        const bool l = contains(lhs, word), r = contains(rhs, word);
        if (l != r) return l ? 1 : -1;
    }
    return 0;
}

char charAt(const std::string &text, size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

}  // namespace

cl_device_type deviceTypeFromText(const std::string &text) {
    if (text == "GPU") return CL_DEVICE_TYPE_GPU;
    if (text == "CPU") return CL_DEVICE_TYPE_CPU;
    if (text == "ACC") return CL_DEVICE_TYPE_ACCELERATOR;
    return CL_DEVICE_TYPE_ALL;
}

cl_device_type defaultDeviceTypeFromText(const std::string &text) {
    if (text == "CPU") return CL_DEVICE_TYPE_CPU;
    if (text == "ACC") return CL_DEVICE_TYPE_ACCELERATOR;
    return CL_DEVICE_TYPE_GPU;
}

std::string shortNameOfPlatform(const std::string &platformName) {
    static const std::map<std::string, std::string> table = {
        {"NVIDIA CUDA", "NVIDIA"},
        {"Intel(R) OpenCL", "INTEL"},
        {"AMD Accelerated Parallel Processing", "AMD"},
        {"Intel Gen OCL Driver", "BEIGNET"},
        {"Apple", "APPLE"},
        {"Portable Computing Language", "POCL"},
    };
    auto it = table.find(platformName);
    std::string name = it == table.end() ? platformName : it->second;
    if (name.size() < 8) name.resize(8, ' ');
    return name;
}

int platformKindOfShortName(const std::string &shortName) {
    static const std::pair<const char *, int> kinds[] = {{"AMD", 0},   {"NVIDIA", 3},  {"INTEL", 2},
                                                         {"APPLE", 1}, {"BEIGNET", 4}, {"POCL", 5}};
    for (const auto &kind : kinds)
        if (contains(shortName, kind.first)) return kind.second;
    return -1;
}

bool compareDeviceProperties(const DeviceProperties &lhs, const DeviceProperties &rhs) {
    for (cl_device_type t : {CL_DEVICE_TYPE_GPU, CL_DEVICE_TYPE_ACCELERATOR}) {
        const bool l = lhs.type == t, r = rhs.type == t;
        if (l != r) return l;
    }
    if (lhs.hostUnifiedMemory != rhs.hostUnifiedMemory) return !lhs.hostUnifiedMemory;

    const bool bothGpu = lhs.type == CL_DEVICE_TYPE_GPU && rhs.type == CL_DEVICE_TYPE_GPU;
    const int vendor = bothGpu ? vendorOrder(lhs.platformShortName, rhs.platformShortName,
                                             {"AMD", "NVIDIA", "APPLE", "INTEL", "BEIGNET"})
                               : vendorOrder(lhs.platformShortName, rhs.platformShortName,
                                             {"INTEL", "AMD", "POCL", "APPLE"});
    if (vendor != 0) return vendor > 0;

    for (size_t pos : {size_t(7), size_t(9)}) {
        const char l = charAt(lhs.version, pos), r = charAt(rhs.version, pos);
        if (l != r) return l > r;
    }
    return lhs.globalMemSize > rhs.globalMemSize;
}

DeviceProperties deviceProperties(const cl::Device &device) {
    DeviceProperties props;
    props.type = device.getInfo<CL_DEVICE_TYPE>();
    props.hostUnifiedMemory = hostUnifiedMemory(device);
    props.platformShortName = platformShortName(device);
    props.version = stripNul(device.getInfo<CL_DEVICE_VERSION>());
    props.globalMemSize = device.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>();
    return props;
}

bool compareDevices(const cl::Device *lhs, const cl::Device *rhs) {
    return compareDeviceProperties(deviceProperties(*lhs), deviceProperties(*rhs));
}

int selectDefaultDevice(const std::string &indexText, const std::string &typeText,
                        const std::vector<cl_device_type> &types, std::ostream &log) {
    const int count = static_cast<int>(types.size());
    if (!indexText.empty()) {
        int index = -1;
        common::TextStream in(indexText);
        if (!(in >> index)) index = -1;
        if (index >= 0 && index < count && index < kMaxDevices) return index;
        log << "WARNING: QL_OPENCL_DEFAULT_DEVICE is out of range\n"
            << "Setting default device as 0\n";
    }
    if (typeText.empty()) return 0;
    const cl_device_type wanted = defaultDeviceTypeFromText(typeText);
    for (int i = 0; i < count && i < kMaxDevices; i++)
        if (types[static_cast<size_t>(i)] == wanted) return i;
    log << "WARNING: QL_OPENCL_DEFAULT_DEVICE_TYPE=" << typeText << " is not available\n"
        << "Using default device as 0\n";
    return 0;
}

int jitLengthLimit(int configured, int kind) {
    return kind == 0 ? std::min(configured, 16) : configured;
}

namespace {
// The manager once it is built, until it is destroyed: what finishQueues
// uses, so that it never builds one.
std::atomic<DeviceManager *> liveManager{nullptr};
}  // namespace

namespace {

// PoCL's compiler prints clang's count of warnings ("4 warnings generated.")
// to standard error for every program it builds with warnings, whatever
// becomes of the build log; clFFT's generated kernels have some, and clFFT
// takes no build options from its caller. Unless the user set PoCL's extra
// build options or asked for build logs, the programs of this process are
// built with -w. Other OpenCL platforms ignore the setting.
void quietDeviceCompiler() {
    if (std::getenv("POCL_EXTRA_BUILD_FLAGS") != nullptr) return;
    const std::string show = common::readEnvironment("QL_OPENCL_SHOW_BUILD_INFO");
    if (!show.empty() && show != "0") return;
    ::setenv("POCL_EXTRA_BUILD_FLAGS", "-w", 0);
}

// PoCL aborts the process at its first call when POCL_CACHE_DIR is set to
// the empty string; the library treats an empty variable as unset, and so
// unsets this one before PoCL reads it (PoCL then uses its default folder).
void unsetEmptyCacheFolder() {
    const char *cacheDir = std::getenv("POCL_CACHE_DIR");
    if (cacheDir != nullptr && cacheDir[0] == '\0') ::unsetenv("POCL_CACHE_DIR");
}

// The OpenCL loader reads its platform drivers once, at the first OpenCL
// call of the process: made while no file descriptor is free, that call
// finds no driver, and so does every later one. The start is refused before
// it reaches the loader until a few descriptors (what the loader and the
// driver open at once, with room to spare) are free; a later call starts.
void requireFreeDescriptors() {
    constexpr int kNeeded = 8;
    int opened[kNeeded];
    int count = 0, error = 0;
    for (; count < kNeeded; count++) {
        opened[count] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (opened[count] < 0) {
            error = errno;
            break;
        }
    }
    for (int i = 0; i < count; i++) ::close(opened[i]);
    if (error != EMFILE && error != ENFILE) return;
    const std::string message =
        "The OpenCL platform cannot start now: fewer than " + std::to_string(kNeeded) +
        " file descriptors are free for the OpenCL loader to open its drivers (" +
        std::strerror(error) + "); close some and call again";
    QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
}

// The worker threads the CPU driver starts: one per core, or as many as
// POCL_MAX_PTHREAD_COUNT says when it is set to a count.
unsigned driverThreadCount() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const char *set = std::getenv("POCL_MAX_PTHREAD_COUNT");
    if (set == nullptr || set[0] == '\0') return cores;
    char *end = nullptr;
    const unsigned long count = std::strtoul(set, &end, 10);
    return *end == '\0' && count > 0 && count < cores ? static_cast<unsigned>(count) : cores;
}

// The address space the host BLAS library's worker threads are still to map
// of free bytes (they start as the program is loaded and may not have mapped
// their buffers yet; core/host_blas_room.hpp): the start leaves it to them.
size_t blasWorkersToCome(size_t free) {
    return common::hostBlasWorkerBytesToCome(cpu::hostLibraryWorkers(), free);
}

// Under an address-space limit every worker thread of the CPU driver maps
// its stack and a heap arena: fifteen of them take about 1 GB, more than the
// room a low limit leaves. Unless the user chose the count, the driver is
// given as many as the room holds beside its start and a first build (see
// driverThreadsForRoom); the count is read when the driver starts.
// A start that was refused before the driver started is fitted again at the
// next call, to the room then.
void fitDriverThreadsToAddressLimit() {
    static bool fittedHere = false;
    if (fittedHere) ::unsetenv("POCL_MAX_PTHREAD_COUNT");
    fittedHere = false;
    const size_t limit = common::addressSpaceLimit();
    if (limit == 0 || std::getenv("POCL_MAX_PTHREAD_COUNT") != nullptr) return;
    const size_t used = common::addressSpaceUsed(), free = used < limit ? limit - used : 0;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = driverThreadsForRoom(free - blasWorkersToCome(free), cores);
    if (threads >= cores) return;
    ::setenv("POCL_MAX_PTHREAD_COUNT", std::to_string(threads).c_str(), 1);
    fittedHere = true;
}

[[noreturn]] void refuseStartForMemory(const std::string &what) {
    const std::string message =
        "The OpenCL platform cannot start in the host memory left: " + what +
        common::addressLimitNote() + "; raise the limit and call again";
    QL_ERROR(message.c_str(), QL_ERR_OUT_OF_MEMORY);
}

// Whether the driver's device start has run out of memory in this process
// (it answered CL_OUT_OF_HOST_MEMORY). The driver keeps what it made of that
// start: a later start lists the device as if it had started, and its first
// launch ends the process inside the driver. Every later start is refused.
std::atomic<bool> deviceStartFailed{false};

[[noreturn]] void refuseStartAfterFailedDeviceStart() {
    const std::string message =
        "The OpenCL platform cannot start in this process: its driver ran out of host memory "
        "as its device started, and a driver whose start failed cannot start again in the same "
        "process" +
        common::addressLimitNote() +
        "; run the program again with more room (a higher address-space limit, RLIMIT_AS, where "
        "one is set)";
    QL_ERROR(message.c_str(), QL_ERR_OUT_OF_MEMORY);
}

// The OpenCL loader loads the platform drivers once, at the first OpenCL
// call: a driver that cannot be mapped is lost to the process, and one whose
// threads or heap run out of address space later ends the process. Under an
// address-space limit the room the start maps (the driver, its compiler and
// its threads) is asked for first, with a mapping that is never touched and
// is released at once; the start is refused while it is not there, and a
// later call, with more room, starts.
void requireRoomToStart(unsigned threads) {
    const size_t limit = common::addressSpaceLimit();
    if (limit == 0) return;
    const size_t room = kDriverStartRoom + size_t(threads) * kDriverThreadRoom;
    const size_t used = common::addressSpaceUsed();
    const size_t probed = room + blasWorkersToCome(used < limit ? limit - used : 0);
    void *probe =
        ::mmap(nullptr, probed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe != MAP_FAILED) {
        ::munmap(probe, probed);
        return;
    }
    refuseStartForMemory("its driver and device compiler map about " + std::to_string(room >> 20) +
                         " MB with their " + std::to_string(threads) + " threads");
}

// The driver's device start (its first device query) maps its worker
// threads and a little of its own, and cannot start again once it has run
// out of memory (deviceStartFailed). Once the driver is loaded, and so after
// whatever else took room meanwhile (the host BLAS library's workers map
// their buffers while the program runs on), that room and the workers' still
// to come must be free; the start is refused while they are not, and a later
// call, with more room, starts.
void requireRoomForDeviceStart(unsigned threads) {
    const size_t limit = common::addressSpaceLimit();
    if (limit == 0) return;
    const size_t room = kDeviceStartRoom + size_t(threads) * kDriverThreadRoom;
    const size_t used = common::addressSpaceUsed(), free = used < limit ? limit - used : 0;
    // Counted, not mapped: a mapping of the room, even for a moment, would
    // leave a thread that maps then (a BLAS worker making its buffer)
    // without room.
    if (room + blasWorkersToCome(free) <= free) return;
    refuseStartForMemory("its driver and its " + std::to_string(threads) + " threads map about " +
                         std::to_string(room >> 20) + " MB as its device starts");
}

// Whether the process runs under an address-space limit that leaves less
// than a few times the start's room free.
bool tightAddressLimit() {
    const size_t limit = common::addressSpaceLimit(), used = common::addressSpaceUsed();
    return limit != 0 && (used >= limit || limit - used < 3 * kDriverStartRoom);
}

struct StartGate {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
    bool open = false;
};

// Waits until the gate opens; allocates nothing, so that no thread is given
// a heap arena of its own (64 MB of address space each) for the probe.
void *waitAtGate(void *arg) {
    auto *gate = static_cast<StartGate *>(arg);
    pthread_mutex_lock(&gate->lock);
    while (!gate->open) pthread_cond_wait(&gate->opened, &gate->lock);
    pthread_mutex_unlock(&gate->lock);
    return nullptr;
}

// The CPU driver starts its worker threads with the platform and ends the
// process when one cannot start (past the process's thread limit). As many
// threads are started and ended first, all alive at once; the start is
// refused when they cannot be, and a later call starts.
void requireHostThreads(unsigned wanted) {
    // Under a control group's limit the room is kept for the tasks of the
    // group's other processes too, which they may take before the driver's
    // threads start (common::kSharedTaskMargin).
    const common::TaskReadings readings = common::taskReadingsNow();
    if (!readings.groupRoomUnknown && readings.groupRoom < wanted) {
        const std::string message =
            "The OpenCL platform cannot start now: the host cannot start the " +
            std::to_string(wanted) +
            " threads its driver runs (a control group's task limit, pids.max, leaves room for " +
            std::to_string(readings.groupRoom) +
            " beside the tasks the group's other processes may take first); call again once "
            "threads are free";
        QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
    }
    StartGate gate;
    std::vector<pthread_t> threads;
    threads.reserve(wanted);
    int failure = 0;
    for (unsigned i = 0; i < wanted && failure == 0; i++) {
        pthread_t thread;
        failure = pthread_create(&thread, nullptr, waitAtGate, &gate);
        if (failure == 0) threads.push_back(thread);
    }
    pthread_mutex_lock(&gate.lock);
    gate.open = true;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.lock);
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    if (failure == 0) return;
    const std::string message = "The OpenCL platform cannot start now: the host cannot start the " +
                                std::to_string(wanted) + " threads its driver runs (" +
                                std::strerror(failure) + "); call again once threads are free";
    QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
}

}  // namespace

DeviceManager::DeviceManager() {
    common::liftAddressLimitAtExit();
    quietDeviceCompiler();
    unsetEmptyCacheFolder();
    requireFreeDescriptors();
    if (deviceStartFailed.load()) refuseStartAfterFailedDeviceStart();
    // The loader loads the platform drivers once, and the driver starts its
    // device once: a start refused after either fits and asks for only what
    // is still to come.
    static bool driversLoaded = false, deviceStarted = false;
    if (!deviceStarted) fitDriverThreadsToAddressLimit();
    const unsigned driverThreads = driverThreadCount();
    if (!driversLoaded) requireRoomToStart(driverThreads);
    requireHostThreads(driverThreads);
    try {
        std::vector<cl::Platform> platforms;
        try {
            cl::Platform::get(&platforms);
            driversLoaded = true;
        } catch (const cl::Error &err) {
            // The loader's answer when it finds no platform driver to load.
            constexpr cl_int platformNotFound = -1001;  // CL_PLATFORM_NOT_FOUND_KHR
            if (err.err() != platformNotFound) throw;
            // A driver that could not be mapped under a low limit is not
            // found either.
            if (tightAddressLimit())
                refuseStartForMemory(
                    "the OpenCL loader found no platform driver (installable client driver) it "
                    "could load, and the process runs under an address-space limit");
            QL_ERROR(
                "No OpenCL platform was found: the OpenCL loader found no platform driver "
                "(installable client driver) to load",
                QL_ERR_INTERNAL);
        }
        std::vector<std::string> names;
        for (cl::Platform &platform : platforms)
            names.push_back(platform.getInfo<CL_PLATFORM_NAME>());
        const std::string refusal = prepareCacheFolder(names);
        if (!refusal.empty()) QL_ERROR(refusal.c_str(), QL_ERR_RUNTIME);
        const cl_device_type type =
            deviceTypeFromText(common::readEnvironment("QL_OPENCL_DEVICE_TYPE"));

        if (!deviceStarted) requireRoomForDeviceStart(driverThreads);
        std::vector<cl::Device *> found;
        for (cl::Platform &platform : platforms) {
            std::vector<cl::Device> list;
            try {
                platform.getDevices(type, &list);
            } catch (const cl::Error &err) {
                if (err.err() == CL_OUT_OF_HOST_MEMORY) {
                    deviceStartFailed.store(true);
                    refuseStartAfterFailedDeviceStart();
                }
                if (err.err() != CL_DEVICE_NOT_FOUND) throw;
            }
            deviceStarted = true;
            for (cl::Device &device : list) found.push_back(new cl::Device(device));
        }
        if (found.empty()) {
            const std::string message =
                "No OpenCL devices found" + (platforms.empty()
                                                 ? std::string(": no OpenCL platform was found")
                                                 : missingDeviceCause(names));
            QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
        }

        std::stable_sort(found.begin(), found.end(), compareDevices);

        std::vector<cl_device_type> types;
        for (cl::Device *device : found) {
            cl_platform_id platform = device->getInfo<CL_DEVICE_PLATFORM>();
            cl_context_properties props[] = {CL_CONTEXT_PLATFORM,
                                             reinterpret_cast<cl_context_properties>(platform), 0};
            auto *context = new cl::Context(*device, props);
            auto *queue = new cl::CommandQueue(*context, *device, 0);
            const cl_device_type deviceType = device->getInfo<CL_DEVICE_TYPE>();
            devices.push_back(device);
            contexts.push_back(context);
            queues.push_back(queue);
            sharingFlags.push_back(false);
            deviceTypes.push_back(static_cast<int>(deviceType));
            platformKinds.push_back(platformKind(*device));
            types.push_back(deviceType);
        }

        setActiveIndex(selectDefaultDevice(common::readEnvironment("QL_OPENCL_DEFAULT_DEVICE"),
                                           common::readEnvironment("QL_OPENCL_DEFAULT_DEVICE_TYPE"),
                                           types, std::cerr));
        std::cerr << std::flush;
        builtinCount = static_cast<int>(devices.size());
    } catch (const cl::Error &err) {
        if (err.err() == CL_OUT_OF_HOST_MEMORY) refuseStartForMemory(openclErrorMessage(err));
        QL_CL_ERROR(err);
    }
    liveManager.store(this);
    common::noteLibraryStarted(opencl::finishQueues);
    // The exit handler runs before the one just registered: an exit from
    // inside a call ends the process there, even where no device library
    // registered it.
    runExitStepsBeforeStaticsMadeSoFar();
}

DeviceManager::~DeviceManager() {
    finishQueues();
    liveManager.store(nullptr);
}

void DeviceManager::finishQueues() noexcept {
    for (cl::CommandQueue *queue : queues)
        if (queue != nullptr) (void)clFinish((*queue)());
}

namespace {
void finishQueuesAtThreadEnd();
}  // namespace

// Never destroyed: calls at exit still find the devices, and no queue is
// waited for or released while the OpenCL runtime shuts down. Every thread
// that uses it gets its finisher (below), made after the manager.
DeviceManager &deviceManager() {
    static auto *manager = new DeviceManager;
    finishQueuesAtThreadEnd();
    return *manager;
}

void finishQueues() noexcept {
    if (DeviceManager *manager = liveManager.load()) manager->finishQueues();
}

namespace {

std::mutex &exitStepsMutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::vector<void (*)() noexcept> &exitSteps() {
    static auto *steps = new std::vector<void (*)() noexcept>;
    return *steps;
}

// How many DeviceBuildCall spans this thread is inside.
thread_local int deviceBuildDepth = 0;

// What exit runs. Exit from inside a device build ends the process here,
// with the status exit was given, once the standard streams are flushed:
// the handlers and the destructors of static objects that would run after
// this one include the device libraries' (CLBlast's caches release their
// programs into the runtime), which would wait for ever on the locks the
// build holds.
void runExitStepsAtExit(int status, void *) {
    if (!exitingInsideCall()) {
        common::noteExitReachesLibrary();
        runExitSteps();
        return;
    }
    std::fflush(nullptr);
    _exit(status);
}

// Registers runExitStepsAtExit; on_exit passes it the exit status.
bool registerExitHandler() { return on_exit(runExitStepsAtExit, nullptr) == 0; }

// Made on every thread that uses the device manager. When the thread ends it waits for
// the queued work; for the thread that calls exit this happens before the
// process destroys any static object (the compilers inside the OpenCL runtime
// keep some in statics of their own, made on first use, so they are
// destroyed before the library's). The main thread's end is the process's:
// the exit steps run then too.
// A thread that ends inside a call (exit from a signal handler that came
// during a wait in the runtime, or from the device compiler inside a build)
// waits for no queue: the runtime's worker may hold the queue's lock while it
// waits for the interrupted thread.
struct FinishQueuesAtThreadEnd {
    ~FinishQueuesAtThreadEnd() {
        if (common::noteThreadEnding(insideDeviceBuild())) return;
        finishQueues();
        common::noteQueuesFinishedAtThreadEnd();
        if (common::isMainThread()) runExitSteps();
    }
};

void finishQueuesAtThreadEnd() { thread_local FinishQueuesAtThreadEnd finisher; }

}  // namespace

void runAtExit(void (*step)() noexcept) {
    std::lock_guard<std::mutex> lock(exitStepsMutex());
    static const bool handlerRegistered = registerExitHandler();
    static_cast<void>(handlerRegistered);
    exitSteps().push_back(step);
}

void runExitStepsBeforeStaticsMadeSoFar() noexcept {
    // Handlers run in the reverse order of their registration, and the
    // destructors of static objects among them: this one runs before the
    // destructor of any static object made until now.
    static_cast<void>(registerExitHandler());
}

DeviceBuildCall::DeviceBuildCall() noexcept { ++deviceBuildDepth; }

DeviceBuildCall::~DeviceBuildCall() { --deviceBuildDepth; }

bool insideDeviceBuild() noexcept { return deviceBuildDepth > 0; }

bool exitingInsideCall() noexcept { return insideDeviceBuild() || common::insideLibraryCall(); }

void runExitSteps() noexcept {
    if (exitingInsideCall()) return;
    std::vector<void (*)() noexcept> steps;
    {
        std::lock_guard<std::mutex> lock(exitStepsMutex());
        steps.swap(exitSteps());
    }
    if (steps.empty()) return;
    finishQueues();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) (*step)();
}

int activeDeviceIndex() { return deviceManager().activeQueueIndex; }

int getDeviceCount() { return static_cast<int>(deviceManager().queues.size()); }

int setDevice(int device) {
    DeviceManager &dm = deviceManager();
    if (device < 0 || device >= getDeviceCount() || device >= kMaxDevices) return -1;
    const int previous = dm.activeQueueIndex;
    dm.setActiveIndex(device);
    return previous;
}

cl::Device &deviceAt(int index) {
    DeviceManager &dm = deviceManager();
    return *dm.devices[static_cast<size_t>(index < 0 ? dm.activeQueueIndex : index)];
}

cl::Context &activeContext() {
    DeviceManager &dm = deviceManager();
    return *dm.contexts[static_cast<size_t>(dm.activeContextIndex)];
}

cl::CommandQueue &activeQueue() {
    DeviceManager &dm = deviceManager();
    return *dm.queues[static_cast<size_t>(dm.activeQueueIndex)];
}

cl::CommandQueue &deviceQueue(int index) {
    DeviceManager &dm = deviceManager();
    return *dm.queues[static_cast<size_t>(index < 0 ? dm.activeQueueIndex : index)];
}

ProgramCacheKey activeProgramCacheKey() {
    DeviceManager &dm = deviceManager();
    return {(*dm.contexts[static_cast<size_t>(dm.activeContextIndex)])(),
            (*dm.devices[static_cast<size_t>(dm.activeQueueIndex)])()};
}

int activeDeviceType() {
    DeviceManager &dm = deviceManager();
    return dm.deviceTypes[static_cast<size_t>(dm.activeQueueIndex)];
}

int activePlatformKind() {
    DeviceManager &dm = deviceManager();
    return dm.platformKinds[static_cast<size_t>(dm.activeQueueIndex)];
}

int getBackend() { return QL_BACKEND_OPENCL; }

size_t deviceTotalMemory(int index) {
    return static_cast<size_t>(deviceAt(index).getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>());
}

bool doubleSupported(int index) {
    // An index that names no device has no double support to offer.
    if (index < -1 || index >= getDeviceCount()) return false;
    return deviceAt(index).getInfo<CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE>() > 0;
}

bool isDoubleSupported(int index) {
    return doubleSupported(index < 0 ? activeDeviceIndex() : index);
}

int maxJitLength() {
    // Read once, by whichever thread comes first (the others wait for it).
    static const int configured = [] {
        const std::string text = common::readEnvironment("QL_OPENCL_MAX_JIT_LEN");
        return text.empty() ? 20 : common::environmentInt("QL_OPENCL_MAX_JIT_LEN", text);
    }();
    return jitLengthLimit(configured, activePlatformKind());
}

bool synchronousCalls() {
    static const bool sync = common::readEnvironment("QL_SYNCHRONOUS_CALLS") == "1";
    return sync;
}

bool cpuOffloadEnabled() {
    static const bool offload = common::readEnvironment("QL_OPENCL_CPU_OFFLOAD") == "1";
    return offload && hostUnifiedMemory(deviceAt(-1));
}

KernelForms kernelFormsFromText(const std::string &text) {
    if (text == "cpu" || text == "CPU") return KernelForms::cpu;
    if (text == "gpu" || text == "GPU") return KernelForms::gpu;
    if (!text.empty() && text != "device")
        std::fprintf(stderr,
                     "WARNING: QL_OPENCL_KERNEL_FORMS=%s is not one of cpu, gpu, device\n"
                     "Choosing kernel forms by the device type\n",
                     text.c_str());
    return KernelForms::device;
}

namespace {
std::atomic<int> testingKernelForms{static_cast<int>(KernelForms::device)};
}  // namespace

void setKernelFormsForTesting(KernelForms forms) { testingKernelForms = static_cast<int>(forms); }

bool cpuKernelForms() {
    static const KernelForms configured =
        kernelFormsFromText(common::readEnvironment("QL_OPENCL_KERNEL_FORMS"));
    KernelForms forms = static_cast<KernelForms>(testingKernelForms.load());
    if (forms == KernelForms::device) forms = configured;
    if (forms == KernelForms::device) return activeDeviceType() == CL_DEVICE_TYPE_CPU;
    return forms == KernelForms::cpu;
}

std::string platformShortName(const cl::Device &device) {
    cl::Platform platform(device.getInfo<CL_DEVICE_PLATFORM>(), true);
    return shortNameOfPlatform(stripNul(platform.getInfo<CL_PLATFORM_NAME>()));
}

int platformKind(cl::Device device) { return platformKindOfShortName(platformShortName(device)); }

bool hostUnifiedMemory(const cl::Device &device) {
    return device.getInfo<CL_DEVICE_HOST_UNIFIED_MEMORY>() != CL_FALSE;
}

cl_device_type queryActiveDeviceType() { return deviceAt(-1).getInfo<CL_DEVICE_TYPE>(); }

bool activeDeviceSharingFlag() {
    DeviceManager &dm = deviceManager();
    return dm.sharingFlags[static_cast<size_t>(dm.activeQueueIndex)];
}

bool hasExtension(const cl::Device &device, std::string name) {
    std::istringstream words(stripNul(device.getInfo<CL_DEVICE_EXTENSIONS>()));
    std::string word;
    while (std::getline(words, word, ' '))
        if (word == name) return true;
    return false;
}

int deviceIndexOfNative(cl_device_id device) {
    DeviceManager &dm = deviceManager();
    for (size_t i = 0; i < dm.devices.size(); i++)
        if ((*dm.devices[i])() == device) return static_cast<int>(i);
    return static_cast<int>(dm.devices.size());
}

}  // namespace opencl
