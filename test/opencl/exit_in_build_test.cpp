// A process that the OpenCL compiler ends with exit() from inside the build
// of a kernel (its fatal-error path: an output file it cannot write) ends,
// after the library has run an FFT, a product or a sort: the exit steps and
// the device libraries' caches would otherwise wait for ever on the locks
// the build holds. The child, exit_in_build_child, runs with the shim
// exit_in_build_shim.so preloaded (both built beside this executable),
// which calls exit(1) when the compiler opens its preprocessed source; the
// program store and the runtime's kernel cache are off in the child, so that
// its kernels are built from source. The child inherits the kernel forms of
// this process (the CI stage of GPU forms sets them).
#include <gtest/gtest.h>
#include "common/child_process.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The child ends with the status the compiler's exit gave, 1, well within
// the bound (a few seconds; it hung for ever before), and prints nothing
// (no warning of a device library torn down halfway) after each library,
// nor from a later handler's refused call.
TEST(ExitInsideBuild, EndsTheProcessAfterEachDeviceLibrary) {
    if (kSanitized) GTEST_SKIP() << "the preloaded shim would come before the sanitizer's runtime";
    const std::string program = qltest::besideThisProgram("exit_in_build_child");
    const std::string shim = qltest::besideThisProgram("exit_in_build_shim.so");
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    ASSERT_EQ(0, access(shim.c_str(), R_OK)) << shim;
    const std::vector<std::string> environment{"LD_PRELOAD=" + shim, "QL_OPENCL_PROGRAM_CACHE=0",
                                               "POCL_KERNEL_CACHE=0"};
    // fft-handler: the build exits on a thread other than the main one, and
    // a handler registered after the library's asks for an FFT of a new
    // size as exit runs on that thread (it waited for ever on the
    // compiler's lock the exiting build holds); it must be refused.
    for (const char *call : {"fft", "product", "sort", "fft-handler"}) {
        const qltest::Ended ended =
            qltest::runBounded(program, {call}, environment, std::chrono::seconds(120));
        EXPECT_TRUE(ended.inTime) << call << ": still running after 120 s\n" << ended.output;
        EXPECT_EQ(1, ended.code) << call << '\n' << ended.output;
        EXPECT_EQ("", ended.output) << call;
    }
}

}  // namespace
