// The toolkit build links the stand-in's tests against the real runtime to
// prove that their device code and runtime calls build there; the tests
// cannot run without a GPU. These definitions stand for the stand-in's test
// controls so that the executable links; they do nothing.
#include <stdexcept>

#include "../include/cudahost/control.hpp"

namespace cudahost {

ExecutionConfig parseExecution(const std::string &) { return ExecutionConfig{}; }
ExecutionConfig executionFromEnvironment() { return ExecutionConfig{}; }
void setExecution(const ExecutionConfig &) {}
PlatformConfig parseConfig(const std::string &, const std::string &) { return PlatformConfig{}; }
void configure(const PlatformConfig &) {}
void reset() {}
const PlatformConfig &currentConfig() {
    static PlatformConfig config;
    return config;
}
void failNext(Fault, cudaError_t, int) {}
void clearFaults() {}
size_t deviceMemoryInUse(int) { return 0; }
size_t liveAllocations() { return 0; }
std::string LaunchRecord::text() const { return kernel; }
std::vector<LaunchRecord> launchLog() { return {}; }
const LaunchRecord *lastLaunch() { return nullptr; }
void clearLaunchLog() {}

}  // namespace cudahost
