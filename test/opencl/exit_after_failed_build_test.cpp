// An ordinary exit after a build that failed runs the program's handlers:
// the mark of a device build (DeviceBuildCall) is undone as the build
// throws. Left standing, the exit would be taken for one from inside a
// build, which ends the process at the library's exit handler, before the
// handlers registered earlier. The child is this executable, run on the
// disabled test below with QL_TEST_EXIT_AFTER_FAILED_BUILD set, which
// registers its handler before the library's first call.
#include "common/child_process.hpp"

#include <program.hpp>

#include <ql/array.h>
#include <ql/linalg.h>
#include <quelor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char *kVariable = "QL_TEST_EXIT_AFTER_FAILED_BUILD";

void handlerRan() { std::printf("handler ran\n"); }

bool handlerRegistered = false;

// Before every static object of this executable is made (some call the
// library), and so before the library's first call.
__attribute__((constructor(101))) void registerHandler() {
    handlerRegistered = std::getenv(kVariable) && std::atexit(handlerRan) == 0;
}

}  // namespace

TEST(ExitAfterAFailedBuild, DISABLED_Child) {
    if (!handlerRegistered) _exit(3);
    const float square[4] = {1, 3, 2, 4};
    const dim_t dims[2] = {2, 2};
    ql_array in = nullptr, out = nullptr;
    if (ql_create_array(&in, square, 2, dims, f32) != QL_SUCCESS ||
        ql_matmul(&out, in, in, QL_MAT_NONE, QL_MAT_NONE) != QL_SUCCESS ||
        ql_sync(-1) != QL_SUCCESS)
        _exit(4);
    const char source[] = "kernel void broken(global float *out) { out[0] = undefinedName; }";
    bool failed = false;
    try {
        cl::Program program;
        opencl::compileProgram(program, source, static_cast<int>(std::strlen(source)), "");
    } catch (...) {
        failed = true;
    }
    if (!failed) _exit(5);
    std::exit(0);
}

TEST(ExitAfterAFailedBuild, RunsTheProgramsHandlers) {
    const qltest::Ended ended = qltest::runBounded(
        "/proc/self/exe",
        {"--gtest_filter=ExitAfterAFailedBuild.DISABLED_Child", "--gtest_also_run_disabled_tests"},
        {std::string(kVariable) + "=1"}, std::chrono::seconds(120));
    ASSERT_TRUE(ended.inTime) << ended.output;
    EXPECT_EQ(0, ended.code) << ended.output;
    EXPECT_NE(std::string::npos, ended.output.find("handler ran\n")) << ended.output;
}
