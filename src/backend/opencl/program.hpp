// Building OpenCL programs from the sources stored in the library. Every
// program gets the double-precision prefix and the KParam declaration in
// front, and dim_t defined as the 64-bit OpenCL long.
#pragma once

#include "cl_api.hpp"
#include "exit_steps.hpp"
#include "program_store.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace opencl {

// "\n" and three directive lines that enable cl_khr_fp64 when USE_DOUBLE is
// defined; 201 characters.
const std::string &programPrefix();
// " -D dim_t=long", put before every caller's options.
const std::string &dimTypeOption();

// The platform and its version, the device, its version, driver version and
// vendor: what the lock files of builds are chosen by.
std::vector<std::string> deviceIdentity(const cl::Device &device);
// What shapes a device binary besides the sources and options: the device's
// identity and the compiler settings of the environment
// (store::compilerSettings). Every key of the program store starts with it.
std::vector<std::string> binaryIdentity(const cl::Device &device);

// Builds count sources (not necessarily NUL-terminated) for the active
// device. A failure leaves as the very cl::Error raised; with
// QL_OPENCL_SHOW_BUILD_INFO set (and not "0") the build logs are printed first.
// While the disk PoCL compiles on is full, nothing is built and the
// refusal of requireRoomToCompile leaves instead.
void compileProgram(cl::Program &prog, const int count, const char **sources, const int *lengths,
                    std::string options);
void compileProgram(cl::Program &prog, const char *source, const int length, std::string options);

// How many times a build that reports CL_BUILD_PROGRAM_FAILURE is tried. An
// implementation with an on-disk kernel cache can fail the build of a program
// that another process is building at the same moment (PoCL's log then says
// only that the device failed to build it), and building the same program
// again succeeds once that build has ended. A source with an error fails
// every attempt and is reported after the last one.
constexpr int buildAttempts = 5;

// Makes again the directory the OpenCL implementation compiles in, when it
// is gone. PoCL creates its kernel cache directory once, when the platform
// starts, and writes every source it compiles there first: once the
// directory is removed (a user clearing the cache while a program runs),
// every later build of the process fails, with only "failed to build the
// program" in its log. A failed build calls this before it is tried again.
// Never throws: the next attempt reports what remains.
void restoreCompilerDirectory();

// The lock on which the builds of a device library's programs (library:
// "clblast builds", "clfft builds", "boost.compute builds") on the active
// device take turns across processes, as the library's own builds do: the
// OpenCL implementation's kernel cache breaks when processes build one
// program at once. An empty lock where none can be taken.
store::Lock deviceLibraryBuildLock(const char *library);

// The turn of a device library's call that builds programs on the active
// device: library as for deviceLibraryBuildLock, call what shapes the
// programs the call builds (a routine's name, a plan's key). A call whose
// programs were never built takes its turn on the library's lock; once such
// a build has succeeded, built() keeps a mark of it, and from then on the
// calls of every process find those programs in the OpenCL implementation's
// cache and run side by side, without the lock: a lock that every warm
// process took made them wait on one another for nothing. On PoCL the marks
// are kept inside its kernel cache folder, so that clearing that cache
// clears them too and the builds that follow take turns again; elsewhere
// beside the lock files. Without a place for marks (PoCL with its cache
// off, POCL_KERNEL_CACHE=0, included) every call takes its turn.
class DeviceLibraryTurn {
  public:
    DeviceLibraryTurn(const char *library, const std::string &call);
    // Keeps the mark once the call that took its turn has succeeded.
    void built();
    // Whether the call took its turn (its programs had no mark).
    bool tookTurn() const { return !marked_; }

  private:
    std::string folder_;
    store::Digest mark_{};
    bool marked_ = false;
    store::Lock lock_;
};

// The folder of the marks of DeviceLibraryTurn for the active device ("" when
// there is none).
std::string deviceLibraryMarkFolder();

// The pause before attempt number `attempt` (2 and later), doubling from
// 50 ms: tried again at once, a build meets the other process's build still
// running (PoCL takes 0.3 to 1 s for a program, more on a busy machine).
inline std::chrono::milliseconds buildRetryPause(int attempt) {
    return std::chrono::milliseconds(50 << (attempt - 2));
}

// Calls build() until it returns, or until it throws an Error whose code
// (codeOf(err)) is not CL_BUILD_PROGRAM_FAILURE or buildAttempts builds have
// failed; then the last error propagates. build must be safe to call again
// after it threw. Each call is a DeviceBuildCall.
template <typename Error, typename Build, typename CodeOf>
void retryBuildFailures(Build &&build, CodeOf &&codeOf) {
    for (int attempt = 1;; attempt++) {
        try {
            const DeviceBuildCall building;
            build();
            return;
        } catch (const Error &err) {
            if (codeOf(err) != CL_BUILD_PROGRAM_FAILURE || attempt >= buildAttempts) throw;
        }
        std::this_thread::sleep_for(buildRetryPause(attempt + 1));
        restoreCompilerDirectory();
    }
}

// Calls call() until it returns a status other than CL_BUILD_PROGRAM_FAILURE
// or buildAttempts calls have failed so; returns the last status. For the
// device libraries' calls that report a failed build as a status: call must
// be safe to make again after such a failure (the libraries build a call's
// programs before they enqueue any of its work). Each call is a
// DeviceBuildCall.
template <typename Call>
auto retryBuildFailureStatus(Call &&call) -> decltype(call()) {
    for (int attempt = 1;; attempt++) {
        const auto status = [&] {
            const DeviceBuildCall building;
            return call();
        }();
        if (static_cast<int>(status) != CL_BUILD_PROGRAM_FAILURE || attempt >= buildAttempts)
            return status;
        std::this_thread::sleep_for(buildRetryPause(attempt + 1));
        restoreCompilerDirectory();
    }
}

}  // namespace opencl
