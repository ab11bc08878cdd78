// Solves under an address-space limit (a batch system's `ulimit -v`) that
// leaves room for the solve's device programs but not for the buffer of 128
// MB the host BLAS library (OpenBLAS) maps for the LU's host panel, which it
// would try to map again for ever: the solve computes or is refused as out
// of memory with the limit named, never waits, and the process ends. A limit
// set by the program is lifted afterwards and the solve then computes; a
// hard limit set before the program is loaded, with the library's worker
// threads at their default, stays. Each case runs in a child process, with
// both kernel forms of the OpenCL library.
#include "common/child_process.hpp"
#include "common/entry_util.hpp"

#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/device.h>
#include <ql/linalg.h>
#include <ql/reduce.h>
#include <ql/shape.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A sanitizer's runtime maps terabytes of shadow memory: an address-space
// limit cannot be set beside it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QL_TEST_SANITIZED 1
#endif
#endif

namespace {

constexpr dim_t kOrder = 500;

// a (kOrder x kOrder, its diagonal dominant) and b = a * ones, whose
// solution is ones.
struct System {
    ql_array a = nullptr, b = nullptr;
};

ql_err makeSystem(System &system) {
    const dim_t dims[2] = {kOrder, kOrder}, column[2] = {kOrder, 1};
    ql_array noise = nullptr, eye = nullptr, diagonal = nullptr, scaled = nullptr, ones = nullptr;
    ql_err code = ql_randu(&noise, 2, dims, f32);
    if (code == QL_SUCCESS) code = ql_identity(&eye, 2, dims, f32);
    if (code == QL_SUCCESS) code = ql_constant(&diagonal, double(kOrder), 2, dims, f32);
    if (code == QL_SUCCESS) code = ql_mul(&scaled, eye, diagonal, false);
    if (code == QL_SUCCESS) code = ql_add(&system.a, noise, scaled, false);
    if (code == QL_SUCCESS) code = ql_constant(&ones, 1, 2, column, f32);
    if (code == QL_SUCCESS) code = ql_matmul(&system.b, system.a, ones, QL_MAT_NONE, QL_MAT_NONE);
    for (ql_array made : {noise, eye, diagonal, scaled, ones}) ql_release_array(made);
    return code;
}

// The solve of the system: it computes ones (their sum is kOrder) or, where
// refused is allowed, is refused as out of memory with a text that names
// memory and the limit (checks from number on).
void expectSolve(const System &system, bool refusedAllowed, int number) {
    ql_array x = nullptr;
    double re = 0, im = 0;
    ql_err code = ql_solve(&x, system.a, system.b, QL_MAT_NONE);
    if (code == QL_SUCCESS) code = ql_sum_all(&re, &im, x);
    const std::string text = qltest::lastError();
    ql_release_array(x);
    if (code == QL_SUCCESS) {
        qltest::childCheck(std::fabs(re - double(kOrder)) < 0.05, number, std::to_string(re));
        return;
    }
    qltest::childCheck(refusedAllowed && code == QL_ERR_OUT_OF_MEMORY, number + 1,
                       std::to_string(code) + ": " + text);
    qltest::childCheck(
        text.find("memory") != std::string::npos && text.find("RLIMIT_AS") != std::string::npos,
        number + 2, text);
}

// The child: the system and the device programs a solve runs besides its
// host panels (a product, a triangular solve, a transpose) made without a
// limit and before any routine of the host BLAS library ran; then the soft
// limit set to what the process maps and megabytes more, the solve; then
// the limit lifted, the solve again, which computes.
[[noreturn]] void solveUnderSoftLimit(size_t megabytes, const char *forms) {
    // A call that never returns fails the case instead of waiting for ever.
    alarm(120);
    setenv("QL_OPENCL_KERNEL_FORMS", forms, 1);
    System system;
    qltest::childCheck(makeSystem(system) == QL_SUCCESS, 1, qltest::lastError());
    ql_array upper = nullptr, transposed = nullptr;
    ql_err code = ql_solve(&upper, system.a, system.b, QL_MAT_UPPER);
    if (code == QL_SUCCESS) code = ql_transpose(&transposed, system.a, false);
    qltest::childCheck(code == QL_SUCCESS, 2, qltest::lastError());
    rlimit old{};
    qltest::childCheck(getrlimit(RLIMIT_AS, &old) == 0, 3, std::strerror(errno));
    rlimit limit = old;
    limit.rlim_cur = qltest::addressSpace() + (megabytes << 20);
    qltest::childCheck(setrlimit(RLIMIT_AS, &limit) == 0, 4, std::strerror(errno));
    expectSolve(system, true, 10);
    qltest::childCheck(setrlimit(RLIMIT_AS, &old) == 0, 20, std::strerror(errno));
    expectSolve(system, false, 21);
    std::_Exit(0);
}

bool openclLibrary() {
    ql_backend backend = QL_BACKEND_DEFAULT;
    return ql_get_active_backend(&backend) == QL_SUCCESS && backend == QL_BACKEND_OPENCL;
}

TEST(AddressLimit, ASolveWithoutRoomForTheHostPanelsBufferIsRefusedAndComputesOnceLifted) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The OpenCL library's two kernel forms; the CUDA library has one.
    const bool opencl = openclLibrary();
    for (const char *forms : {"cpu", "gpu"}) {
        if (!opencl && std::string(forms) == "gpu") continue;
        // Room for the solve's arrays, less than the buffer.
        for (const size_t megabytes : {60, 120})
            EXPECT_EXIT(solveUnderSoftLimit(megabytes, forms), ::testing::ExitedWithCode(0), "")
                << megabytes << " MB more, " << forms << " forms";
    }
}

// How a child runs: the program and its arguments (this program's test of
// the name when program is null), the host BLAS library's threads (their
// default when null), the address-space limit in bytes (none when 0), soft
// or hard too, the OpenCL kernel forms (the default when null) and the
// child's bound in seconds.
struct ChildRun {
    const char *test;
    const char *blasThreads;
    size_t limit;
    bool hard;
    const char *forms;
    unsigned bound;
    const char *program = nullptr;
    const char *argument = nullptr;
};

// The child's wait status, or -1 where it could not start. Where out is
// given, it gets what the child prints.
int runChildTest(const ChildRun &run, std::string *out = nullptr) {
    int pipeEnds[2] = {-1, -1};
    if (out != nullptr && pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        alarm(run.bound);
        if (out != nullptr) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
        }
        if (run.blasThreads != nullptr)
            setenv("OPENBLAS_NUM_THREADS", run.blasThreads, 1);
        else
            unsetenv("OPENBLAS_NUM_THREADS");
        if (run.forms != nullptr) setenv("QL_OPENCL_KERNEL_FORMS", run.forms, 1);
        // The child runs its one test whatever shard of the suite this is.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
        rlimit rl{};
        if (getrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
        if (run.limit != 0) rl.rlim_cur = run.limit;
        if (run.hard) rl.rlim_max = rl.rlim_cur;
        if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
        if (run.program != nullptr)
            execl(run.program, run.program, run.argument, static_cast<char *>(nullptr));
        const std::string filter = std::string("--gtest_filter=") + run.test;
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests",
              static_cast<char *>(nullptr));
        _exit(3);
    }
    if (out != nullptr) {
        close(pipeEnds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            out->append(buffer, size_t(got));
        close(pipeEnds[0]);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

// Run by the case below in a child started under a hard limit: a product,
// then the solve, each computing or refused for memory with the limit
// named (computing, when QLTEST_MUST_COMPUTE is set); the program then ends
// (its exit does not wait for ever either).
TEST(AddressLimitChild, DISABLED_ASolveOfAProgramLoadedUnderAHardLimit) {
    const bool mustCompute = std::getenv("QLTEST_MUST_COMPUTE") != nullptr;
    const dim_t dims[2] = {200, 200};
    ql_array square = nullptr, product = nullptr;
    ql_err code = ql_randu(&square, 2, dims, f32);
    if (code == QL_SUCCESS) code = ql_matmul(&product, square, square, QL_MAT_NONE, QL_MAT_NONE);
    const std::string text = qltest::lastError();
    ASSERT_TRUE(code == QL_SUCCESS || (!mustCompute && code == QL_ERR_OUT_OF_MEMORY))
        << code << ": " << text;
    ql_release_array(product);
    ql_release_array(square);
    if (code != QL_SUCCESS) {
        EXPECT_NE(std::string::npos, text.find("RLIMIT_AS")) << text;
        return;
    }
    System system;
    code = makeSystem(system);
    if (code != QL_SUCCESS) {
        const std::string refusal = qltest::lastError();
        EXPECT_FALSE(mustCompute) << refusal;
        EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, code) << refusal;
        EXPECT_NE(std::string::npos, refusal.find("RLIMIT_AS")) << refusal;
        return;
    }
    expectSolve(system, !mustCompute, 40);
}

TEST(AddressLimit, ASolveOfAProgramLoadedUnderAHardLimitReturnsAndTheProgramEnds) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    const bool opencl = openclLibrary();
    // The limits, with the host BLAS library's threads (their default, one a
    // core, when null).
    const struct {
        size_t megabytes;
        const char *blasThreads;
    } limits[] = {{600, "1"}, {2500, nullptr}, {3000, nullptr}};
    // The worker threads the BLAS library starts (one a core but one), each
    // with its buffer and stack: where they leave 1 GB of the limit, a
    // product and a solve compute.
    const size_t workers = std::max(1u, std::thread::hardware_concurrency()) - 1;
    for (const auto &limit : limits) {
        const size_t megabytes = limit.megabytes;
        const size_t blasMegabytes = limit.blasThreads == nullptr ? workers * 136 : 0;
        if (blasMegabytes + 1000 <= megabytes)
            setenv("QLTEST_MUST_COMPUTE", "1", 1);
        else
            unsetenv("QLTEST_MUST_COMPUTE");
        for (const char *forms : {"cpu", "gpu"}) {
            if (!opencl && std::string(forms) == "gpu") continue;
            // A call or an exit that never returns fails the case.
            const int status =
                runChildTest({"AddressLimitChild.DISABLED_ASolveOfAProgramLoadedUnderAHardLimit",
                              limit.blasThreads, megabytes << 20, true, forms, 240});
            ASSERT_GE(status, 0);
            // The BLAS library ends the program itself (SIGINT) when a thread
            // it starts as the program is loaded finds no room for its stack.
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) continue;
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " under "
                                           << megabytes << " MB, " << forms << " forms";
            EXPECT_EQ(0, WEXITSTATUS(status)) << megabytes << " MB, " << forms << " forms";
        }
    }
    unsetenv("QLTEST_MUST_COMPUTE");
}

#if defined(QL_BUILD_CUDA_BACKEND)
const char *const kNoCallProgram = "no_call_qlcuda";
#else
const char *const kNoCallProgram = "no_call_qlopencl";
#endif

// A program that ends without a call, loaded under a soft limit that holds
// the host BLAS library's worker thread but not the buffer the worker maps
// as it starts, and then tries to map for ever: the program ends (the soft
// limit is lifted at exit, and the worker maps its buffer).
TEST(AddressLimit, AProgramUnderASoftLimitThatMakesNoCallEnds) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    const std::string program = qltest::besideThisProgram(kNoCallProgram);
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    std::string report;
    const int probed =
        runChildTest({nullptr, "1", 0, false, nullptr, 60, program.c_str(), "report"}, &report);
    ASSERT_TRUE(probed >= 0 && WIFEXITED(probed) && WEXITSTATUS(probed) == 0) << report;
    const size_t at = report.find("address space pages: ");
    ASSERT_NE(std::string::npos, at) << report;
    const size_t mapped = std::stoull(report.substr(at + 21)) * size_t(sysconf(_SC_PAGESIZE));
    // Room for the worker's stack (8 MB), not for its buffer.
    const int status = runChildTest(
        {nullptr, "2", mapped + (size_t(64) << 20), false, nullptr, 60, program.c_str(), nullptr});
    ASSERT_GE(status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
