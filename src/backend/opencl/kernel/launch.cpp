#include <kernel/launch.hpp>

#include <err_opencl.hpp>
#include <platform.hpp>
#include <program.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <iterator>
#include <vector>

namespace opencl {
namespace kernel {

namespace {

struct CacheEntry {
    std::once_flag built;
    cl::Program program;
};

using DeviceCache = std::map<std::string, std::shared_ptr<CacheEntry>>;

// Built programs live until the process ends; the table is never destroyed,
// so nothing is released while the OpenCL runtime shuts down. The lock
// guards the table only: a program is built outside it, once per entry, so
// threads building different programs do not wait for each other.
std::mutex cacheMutex;
std::map<ProgramCacheKey, DeviceCache> &caches() {
    static auto *table = new std::map<ProgramCacheKey, DeviceCache>();
    return *table;
}

std::shared_ptr<CacheEntry> cacheEntry(const std::string &key) {
    const ProgramCacheKey device = activeProgramCacheKey();
    std::lock_guard<std::mutex> lock(cacheMutex);
    std::shared_ptr<CacheEntry> &slot = caches()[device][key];
    if (!slot) slot = std::make_shared<CacheEntry>();
    return slot;
}

// A program is never built twice, and the entry stays alive while this
// thread builds it even if its context is forgotten meanwhile.
cl::Program builtProgram(const std::string &key, std::initializer_list<ProgramSource> sources,
                         const std::string &options) {
    const std::shared_ptr<CacheEntry> held = cacheEntry(key + "\n" + options);
    CacheEntry &entry = *held;
    try {
        std::call_once(entry.built, [&] {
            std::vector<const char *> texts;
            std::vector<int> lengths;
            for (const ProgramSource &src : sources) {
                texts.push_back(src.text);
                lengths.push_back(static_cast<int>(src.length));
            }
            cl::Program prog;
            compileProgram(prog, static_cast<int>(texts.size()), texts.data(), lengths.data(),
                           options);
            entry.program = prog;
        });
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
    return entry.program;
}

}  // namespace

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

cl::Kernel threadKernel(const cl::Program &program, const std::string &kernelName) {
    // Keyed by the program's handle: the kernels keep their program alive,
    // so a handle in this table is never reused for another program. The
    // table, and with it this thread's kernels, goes when the thread ends.
    thread_local std::map<std::pair<cl_program, std::string>, cl::Kernel> kernels;
    const auto key = std::make_pair(program(), kernelName);
    auto it = kernels.find(key);
    if (it != kernels.end()) return it->second;
    try {
        cl::Kernel kern(program, kernelName.c_str());
        kernels.emplace(key, kern);
        return kern;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

void forgetContext(cl_context context) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    auto &table = caches();
    for (auto it = table.begin(); it != table.end();)
        it = it->first.first == context ? table.erase(it) : std::next(it);
}

void launchFailed(const cl::Error &err, const char *) { QL_CL_ERROR(err); }

namespace detail {

bool isEmpty(const cl::NDRange &global) {
    for (cl_uint i = 0; i < global.dimensions(); i++)
        if (global.get()[i] == 0) return true;
    return false;
}

void enqueue(cl::Kernel &kern, const cl::NDRange &global, const cl::NDRange &local) {
    try {
        activeQueue().enqueueNDRangeKernel(kern, cl::NullRange, global, local);
        if (synchronousCalls()) activeQueue().finish();
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

}  // namespace detail

}  // namespace kernel
}  // namespace opencl
