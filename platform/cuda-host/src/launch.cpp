// The launcher: configuration checks as a device makes them, failure
// injection, the launch log, and the run of the grid.
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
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

cudaError_t checkConfig(const Runtime &rt, const LaunchConfig &c) {
    if (rt.devices.empty()) return cudaErrorNoDevice;
    if (insideLaunch()) return cudaErrorNotSupported;
    if (!rt.validStream(c.stream) || rt.streamDevice(c.stream) != rt.current)
        return cudaErrorInvalidResourceHandle;
    const cudaDeviceProp &p = rt.devices[rt.current].props;
    if (empty(c.grid) || empty(c.block)) return cudaErrorInvalidConfiguration;
    if (!fits(c.block, p.maxThreadsDim) || !fits(c.grid, p.maxGridSize))
        return cudaErrorInvalidConfiguration;
    unsigned long long threads = 1ull * c.block.x * c.block.y * c.block.z;
    if (threads > unsigned(p.maxThreadsPerBlock)) return cudaErrorInvalidConfiguration;
    if (c.sharedBytes > p.sharedMemPerBlock) return cudaErrorInvalidValue;
    return cudaSuccess;
}

// "void ns::k<int, 3>(int*, int)" -> "ns::k<int, 3>".
std::string withoutSignature(std::string name) {
    if (!name.empty() && name.back() == ')') {
        int depth = 0;
        for (size_t i = name.size(); i-- > 0;) {
            if (name[i] == ')') ++depth;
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
// text at the launch site.
const std::string &kernelName(const void *kernel, const char *sourceName) {
    static std::unordered_map<const void *, std::string> names;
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
    s << "(" << d.x << ", " << d.y << ", " << d.z << ")";
    return s.str();
}

}  // namespace

std::string LaunchRecord::text() const {
    std::ostringstream s;
    s << kernel << " grid " << extent(grid) << " block " << extent(block) << " shared "
      << sharedBytes;
    if (status != cudaSuccess) s << " refused: " << cudaGetErrorName(status);
    return s.str();
}

std::vector<LaunchRecord> launchLog() {
    const auto &log = runtime().log;
    return std::vector<LaunchRecord>(log.begin(), log.end());
}

const LaunchRecord *lastLaunch() {
    const auto &log = runtime().log;
    return log.empty() ? nullptr : &log.back();
}

void clearLaunchLog() { runtime().log.clear(); }

cudaError_t launchKernel(const char *sourceName, const void *kernel, const LaunchConfig &config,
                         ThreadBody body, void *context) {
    Runtime &rt = runtime();
    cudaError_t status = rt.enter();
    if (status == cudaSuccess) status = rt.takeFault(Fault::Launch);
    if (status == cudaSuccess) status = checkConfig(rt, config);
    if (rt.log.size() == launchLogLimit) rt.log.pop_front();
    rt.log.push_back(LaunchRecord{kernelName(kernel, sourceName), config.grid, config.block,
                                  config.sharedBytes, config.stream, rt.current, status});
    if (status != cudaSuccess) return rt.record(status);

    std::string diagnostic;
    status = runGrid(config, body, context, diagnostic);
    if (status != cudaSuccess) {
        std::fprintf(stderr, "cudahost: kernel %s failed: %s\n", rt.log.back().kernel.c_str(),
                     diagnostic.c_str());
        rt.log.back().status = status;
        rt.record(status);
    }
    return status;
}

}  // namespace cudahost
