#include <kernel/launch.hpp>

#include <code_loading.hpp>
#include <err_opencl.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/forgotten_contexts.hpp>
#include <linker_tasks.hpp>
#include <platform.hpp>
#include <pocl_cache.hpp>
#include <program.hpp>

#include <core/DeviceCache.hpp>
#include <core/thread_state.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace opencl {
namespace kernel {

namespace {

struct LaunchRecord {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::vector<std::string> names;
    // The sources and build options of the programs asked for while
    // recording.
    std::map<cl_program, std::vector<ProgramSource>> sources;
    std::map<cl_program, std::string> options;
};

LaunchRecord &launchRecord() {
    static auto *record = new LaunchRecord;  // never destroyed: launches at exit still use it
    return *record;
}

// Built programs by device and by name and option text. They live until the
// process ends, or until their context is forgotten; the cache is never
// destroyed, so nothing is released while the OpenCL runtime shuts down. A
// program is built outside the cache's lock, once per entry, so threads
// building different programs do not wait for each other.
common::DeviceCache<ProgramCacheKey, cl::Program> &programCache() {
    static auto *cache = new common::DeviceCache<ProgramCacheKey, cl::Program>(
        "programs", common::CachePolicy::unbounded(), rethrowCopy);
    return *cache;
}

cl::Program builtProgram(const std::string &key, std::initializer_list<ProgramSource> sources,
                         const std::string &options) {
    try {
        cl::Program program =
            *programCache().get(activeProgramCacheKey(), key + "\n" + options, [&] {
                std::vector<const char *> texts;
                std::vector<int> lengths;
                for (const ProgramSource &src : sources) {
                    texts.push_back(src.text);
                    lengths.push_back(static_cast<int>(src.length));
                }
                cl::Program prog;
                compileProgram(prog, static_cast<int>(texts.size()), texts.data(), lengths.data(),
                               options);
                return prog;
            });
        LaunchRecord &record = launchRecord();
        if (record.on.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> hold(record.lock);
            record.sources[program()] = sources;
            record.options[program()] = options;
        }
        return program;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

// The counters of zeroedCounters by device and by queue and size: counts
// rounded up to a power of two from 1024 on, so that a queue holds a few.
common::DeviceCache<ProgramCacheKey, cl::Buffer> &counterCache() {
    static auto *cache = new common::DeviceCache<ProgramCacheKey, cl::Buffer>(
        "counters", common::CachePolicy::unbounded(), rethrowCopy);
    return *cache;
}

}  // namespace

cl_mem zeroedCounters(std::size_t count) {
    std::size_t size = 1024;
    while (size < count) size *= 2;
    cl::CommandQueue &queue = activeQueue();
    const std::string key =
        std::to_string(reinterpret_cast<std::uintptr_t>(queue())) + "/" + std::to_string(size);
    try {
        return (*counterCache().get(activeProgramCacheKey(), key, [&] {
            std::vector<cl_int> zeros(size, 0);
            return cl::Buffer(activeContext(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                              size * sizeof(cl_int), zeros.data());
        }))();
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

BuildOptions &BuildOptions::define(const std::string &name, const std::string &value) {
    text_ += " -D " + name + "=" + value;
    return *this;
}

BuildOptions &BuildOptions::define(const std::string &name) {
    text_ += " -D " + name;
    return *this;
}

cl::Program getProgram(const std::string &key, std::initializer_list<ProgramSource> sources,
                       const std::string &options) {
    return builtProgram(key, sources, options);
}

cl::Kernel getKernel(const std::string &key, std::initializer_list<ProgramSource> sources,
                     const std::string &kernelName, const std::string &options) {
    return threadKernel(builtProgram(key, sources, options), kernelName);
}

namespace {

// A kernel with the global and local sizes of a launch (zeros past its
// dimensions; local all zeros when the implementation picks it).
struct LaunchSizes {
    cl_kernel kernel = nullptr;
    size_t global[3] = {};
    size_t local[3] = {};

    bool operator==(const LaunchSizes &other) const {
        return kernel == other.kernel && std::equal(global, global + 3, other.global) &&
               std::equal(local, local + 3, other.local);
    }
};

struct LaunchSizesHash {
    size_t operator()(const LaunchSizes &sizes) const {
        size_t hash = std::hash<const void *>()(sizes.kernel);
        for (size_t i = 0; i < 3; i++)
            hash = hash * 1000003u ^ sizes.global[i] ^ (sizes.local[i] << 24);
        return hash;
    }
};

// The number of sizes a thread remembers launching at: past it the record
// starts again, and each size costs one look at the disk again.
constexpr size_t kLaunchSizesKept = 1 << 14;

// The calling thread's kernel objects and the arguments it set on each.
struct ThreadKernels {
    // Keyed by the program's handle: the kernels keep their program alive,
    // so a handle in this table is never reused for another program. The
    // table, and with it this thread's kernels, goes when the thread ends;
    // the kernels of a forgotten context go at the thread's next lookup
    // (dropForgottenContexts).
    std::map<std::pair<cl_program, std::string>, cl::Kernel> kernels;
    // The bytes of each argument as last set on each of those kernels (a
    // leading 'L' and the size for local memory, a 'V' and the bytes for a
    // value; empty: not known). Only this thread sets arguments on them,
    // and their handles stay theirs while the table holds them.
    std::unordered_map<cl_kernel, std::vector<std::string>> arguments;
    // The kernel whose arguments were set last and its entry above: a launch
    // sets its arguments one after another on one kernel, so most calls find
    // their entry without the table. Entries are removed only with their
    // kernel, and the table's rehashing moves none.
    cl_kernel lastKernel = nullptr;
    std::vector<std::string> *lastArguments = nullptr;

    // How many forgotten contexts this table has dropped the kernels of.
    std::uint64_t forgottenSeen = 0;

    // The sizes this thread has launched kernels at (requireRoomForNewLaunch),
    // and the device-library calls it has made; cleared with the kernels,
    // whose handles may then be reused.
    std::unordered_set<LaunchSizes, LaunchSizesHash> launched;
    std::unordered_set<std::string> libraryLaunches;

    // Drops the kernels of contexts forgotten since the table last looked.
    void dropForgottenContexts() {
        if (forgottenContextCount.load(std::memory_order_acquire) == forgottenSeen) return;
        const std::vector<cl_context> gone = forgottenContextsSince(forgottenSeen);
        for (auto it = kernels.begin(); it != kernels.end();) {
            cl_context context = nullptr;
            clGetKernelInfo(it->second(), CL_KERNEL_CONTEXT, sizeof context, &context, nullptr);
            if (std::find(gone.begin(), gone.end(), context) == gone.end()) {
                ++it;
                continue;
            }
            arguments.erase(it->second());
            it = kernels.erase(it);
        }
        launched.clear();
        lastKernel = nullptr;
        lastArguments = nullptr;
    }

    // The entry of kern, or null for a kernel object made elsewhere.
    std::vector<std::string> *argumentsOf(cl_kernel kern) {
        if (kern == lastKernel) return lastArguments;
        const auto it = arguments.find(kern);
        if (it == arguments.end()) return nullptr;
        lastKernel = kern;
        lastArguments = &it->second;
        return lastArguments;
    }
};

ThreadKernels &threadKernels() { return common::ThreadState<ThreadKernels>::get(); }

void encodeArgument(std::string &to, size_t size, const void *value) {
    if (value == nullptr) {
        to.assign(1, 'L');
        to.append(reinterpret_cast<const char *>(&size), sizeof size);
        return;
    }
    to.assign(1, 'V');
    to.append(static_cast<const char *>(value), size);
}

bool sameArgument(const std::string &last, size_t size, const void *value) {
    if (value == nullptr)
        return last.size() == 1 + sizeof size && last[0] == 'L' &&
               std::memcmp(last.data() + 1, &size, sizeof size) == 0;
    return last.size() == 1 + size && last[0] == 'V' &&
           std::memcmp(last.data() + 1, value, size) == 0;
}

}  // namespace

cl::Kernel threadKernel(const cl::Program &program, const std::string &kernelName) {
    ThreadKernels &table = threadKernels();
    table.dropForgottenContexts();
    const auto key = std::make_pair(program(), kernelName);
    auto it = table.kernels.find(key);
    if (it != table.kernels.end()) return it->second;
    try {
        cl::Kernel kern(program, kernelName.c_str());
        table.kernels.emplace(key, kern);
        table.arguments[kern()];
        return kern;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

void setArgBytes(cl::Kernel &kern, cl_uint index, size_t size, const void *value) {
    std::vector<std::string> *known = threadKernels().argumentsOf(kern());
    std::string *last = nullptr;
    if (known != nullptr) {
        std::vector<std::string> &args = *known;
        if (args.size() <= index) args.resize(size_t(index) + 1);
        last = &args[index];
        if (sameArgument(*last, size, value)) return;
        last->clear();  // unknown until the call below has succeeded
    }
    const cl_int status = clSetKernelArg(kern(), index, size, value);
    if (status != CL_SUCCESS) throw cl::Error(status, "clSetKernelArg");
    if (last != nullptr) encodeArgument(*last, size, value);
}

namespace {

std::atomic<std::size_t> testingLineGroup{0};
std::atomic<unsigned> testingHoldAfterCount{0};

// The definitions " -D NAME=VALUE" (or "-DNAME=VALUE") of a build option
// text whose NAME an "#if NAME" line of source tests, each as " NAME=VALUE":
// the options that choose among several definitions of one kernel name.
std::string choosingDefinitions(std::string_view source, const std::string &options) {
    std::string chosen;
    std::size_t at = 0;
    while ((at = options.find("-D", at)) != std::string::npos) {
        std::size_t begin = at + 2;
        while (begin < options.size() && options[begin] == ' ') ++begin;
        const std::size_t end = std::min(options.find(' ', begin), options.size());
        const std::string definition = options.substr(begin, end - begin);
        const std::size_t equals = definition.find('=');
        at = end;
        if (equals == std::string::npos) continue;
        const std::string test = "#if " + definition.substr(0, equals) + " ";
        if (source.find(test) != std::string_view::npos) chosen += " " + definition;
    }
    return chosen;
}

// The name of kern and, after a blank, the length of the source of its
// program that defines it (which tells apart kernels of one name in
// different files); where that source defines the name more than once, the
// build options that choose the definition follow (choosingDefinitions).
std::string launchName(const cl::Kernel &kern, LaunchRecord &record) {
    std::string name = kern.getInfo<CL_KERNEL_FUNCTION_NAME>();
    name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
    const cl_program program = kern.getInfo<CL_KERNEL_PROGRAM>()();
    const auto it = record.sources.find(program);
    if (it == record.sources.end()) return name;
    const std::string definition = "kernel void " + name + "(";
    for (const ProgramSource &src : it->second) {
        const std::string_view text(src.text, src.length);
        const std::size_t first = text.find(definition);
        if (first == std::string_view::npos) continue;
        std::string logged = name + " " + std::to_string(src.length);
        if (text.find(definition, first + 1) != std::string_view::npos)
            logged += choosingDefinitions(text, record.options[program]);
        return logged;
    }
    return name;
}

}  // namespace

void setLineGroupForTesting(std::size_t items) { testingLineGroup = items; }

std::size_t lineGroupForTesting() { return testingLineGroup.load(std::memory_order_relaxed); }

void setHoldAfterCountForTesting(unsigned rounds) { testingHoldAfterCount = rounds; }

unsigned holdAfterCountForTesting() {
    return testingHoldAfterCount.load(std::memory_order_relaxed);
}

bool recordLaunchesForTesting(bool on) { return launchRecord().on.exchange(on); }

std::vector<std::string> launchesForTesting() {
    LaunchRecord &record = launchRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.names;
}

namespace {

std::mutex forgottenLock;
std::vector<cl_context> &forgottenContexts() {
    static auto *contexts = new std::vector<cl_context>();
    return *contexts;
}

}  // namespace

std::atomic<std::uint64_t> forgottenContextCount{0};

std::vector<cl_context> forgottenContextsSince(std::uint64_t &seen) {
    std::lock_guard<std::mutex> hold(forgottenLock);
    const std::vector<cl_context> &all = forgottenContexts();
    const std::vector<cl_context> gone(
        all.begin() + std::ptrdiff_t(std::min<std::uint64_t>(seen, all.size())), all.end());
    seen = all.size();
    return gone;
}

void forgetContext(cl_context context) {
    const auto ofContext = [context](const ProgramCacheKey &device) {
        return device.first == context;
    };
    programCache().forgetDevices(ofContext);
    counterCache().forgetDevices(ofContext);
    {
        std::lock_guard<std::mutex> hold(forgottenLock);
        forgottenContexts().push_back(context);
        forgottenContextCount.store(forgottenContexts().size(), std::memory_order_release);
    }
    threadKernels().dropForgottenContexts();
}

void dropProgramsForTesting() {
    const ProgramCacheKey device = activeProgramCacheKey();
    programCache().forgetDevices([&](const ProgramCacheKey &d) { return d == device; });
    ThreadKernels &mine = threadKernels();
    mine.kernels.clear();
    mine.arguments.clear();
    mine.launched.clear();
    mine.lastKernel = nullptr;
    mine.lastArguments = nullptr;
}

void launchFailed(const cl::Error &err, const char *) { QL_CL_ERROR(err); }

namespace {

// Refuses (refuseWaitUnderLoaderLock) a launch behind work that loads code
// while the thread holds the loader's lock, and (refuseCodeLoadUnderLoaderLock,
// requireRoomToLink) a launch whose key the thread has not seen; records the
// key once it has passed, and says whether it is new. The record starts again
// past kLaunchSizesKept keys.
template <typename Set, typename Key>
bool requireRoomOnce(Set &seen, const Key &key) {
    refuseWaitUnderLoaderLock();
    if (seen.count(key) != 0) return false;
    refuseCodeLoadUnderLoaderLock("a kernel's first launch at its sizes on this thread");
    requireRoomToLink();
    if (seen.size() >= kLaunchSizesKept) seen.clear();
    seen.insert(key);
    return true;
}

}  // namespace

bool requireRoomForNewLaunch(const cl::Kernel &kern, const cl::NDRange &global,
                             const cl::NDRange &local) {
    LaunchSizes sizes;
    sizes.kernel = kern();
    for (cl_uint i = 0; i < global.dimensions() && i < 3; i++) sizes.global[i] = global.get()[i];
    for (cl_uint i = 0; i < local.dimensions() && i < 3; i++) sizes.local[i] = local.get()[i];
    return requireRoomOnce(threadKernels().launched, sizes);
}

bool requireRoomForNewLaunch(const std::string &work) {
    return requireRoomOnce(threadKernels().libraryLaunches, work);
}

namespace detail {

bool isEmpty(const cl::NDRange &global) {
    for (cl_uint i = 0; i < global.dimensions(); i++)
        if (global.get()[i] == 0) return true;
    return false;
}

void enqueue(cl::Kernel &kern, const cl::NDRange &global, const cl::NDRange &local) {
    try {
        LaunchRecord &record = launchRecord();
        if (record.on.load(std::memory_order_relaxed)) {
            std::lock_guard<std::mutex> hold(record.lock);
            record.names.push_back(launchName(kern, record));
        }
        if (requireRoomForNewLaunch(kern, global, local)) {
            cl::Event launched;
            activeQueue().enqueueNDRangeKernel(kern, cl::NullRange, global, local, nullptr,
                                               &launched);
            keepCodeLoad(launched);
        } else {
            activeQueue().enqueueNDRangeKernel(kern, cl::NullRange, global, local);
        }
        if (synchronousCalls()) activeQueue().finish();
    } catch (const cl::Error &err) {
        releaseLinkTasks();  // of a launch that was not queued
        QL_CL_ERROR(err);
    }
}

}  // namespace detail

}  // namespace kernel
}  // namespace opencl
