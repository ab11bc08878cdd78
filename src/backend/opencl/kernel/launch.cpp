#include "launch.hpp"

#include "../err_opencl.hpp"
#include "../platform.hpp"
#include "../program.hpp"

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
    std::map<std::string, cl::Kernel> kernels;
};

using DeviceCache = std::map<std::string, std::unique_ptr<CacheEntry>>;

// Built programs and kernels live until the process ends; the table is never
// destroyed, so nothing is released while the OpenCL runtime shuts down.
std::map<ProgramCacheKey, DeviceCache> &caches() {
    static auto *table = new std::map<ProgramCacheKey, DeviceCache>();
    return *table;
}

DeviceCache &deviceCache() { return caches()[activeProgramCacheKey()]; }

CacheEntry &builtEntry(const std::string &key, std::initializer_list<ProgramSource> sources,
                       const std::string &options) {
    std::unique_ptr<CacheEntry> &slot = deviceCache()[key + "\n" + options];
    if (!slot) slot = std::make_unique<CacheEntry>();
    CacheEntry &entry = *slot;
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
    return entry;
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
    return builtEntry(key, sources, options).program;
}

cl::Kernel getKernel(const std::string &key, std::initializer_list<ProgramSource> sources,
                     const std::string &kernelName, const std::string &options) {
    CacheEntry &entry = builtEntry(key, sources, options);
    auto it = entry.kernels.find(kernelName);
    if (it != entry.kernels.end()) return it->second;
    try {
        cl::Kernel kern(entry.program, kernelName.c_str());
        entry.kernels.emplace(kernelName, kern);
        return kern;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

void forgetContext(cl_context context) {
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
