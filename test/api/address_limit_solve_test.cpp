// Solves under an address-space limit (a batch system's `ulimit -v`) that
// leaves room for the solve's device programs but not for the buffer of 128
// MB the host BLAS library (OpenBLAS) maps for the LU's host panel, which it
// would try to map again for ever: the solve computes or is refused as out
// of memory with the limit named, never waits, and the process ends. A limit
// set by the program is lifted afterwards and the solve then computes. Each
// case runs in a child process, with both kernel forms of the OpenCL
// library. And a program loaded under a soft limit that leaves a worker
// thread of the BLAS library without room for its buffer ends, without a
// call too.
#include "common/child_process.hpp"
#include "common/entry_util.hpp"
#include "common/sanitized.hpp"

#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/device.h>
#include <ql/linalg.h>
#include <ql/reduce.h>
#include <ql/shape.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// How a child runs: the program and its one argument, the host BLAS
// library's threads, the soft address-space limit in bytes (none when 0)
// and the child's bound in seconds.
struct ChildRun {
    const char *program;
    const char *argument;
    const char *blasThreads;
    size_t limit;
    unsigned bound;
};

// The child's wait status, or -1 where it could not start. Where out is
// given, it gets what the child prints.
int runChild(const ChildRun &run, std::string *out = nullptr) {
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
        setenv("OPENBLAS_NUM_THREADS", run.blasThreads, 1);
        rlimit rl{};
        if (getrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
        if (run.limit != 0) rl.rlim_cur = run.limit;
        if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
        execl(run.program, run.program, run.argument, static_cast<char *>(nullptr));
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

#if defined(QL_BUILD_CUDA_BACKEND)
const char *const kLimitChild = "limit_child_qlcuda";
#else
const char *const kLimitChild = "limit_child_qlopencl";
#endif

// A program that ends without a call, loaded under a soft limit that holds
// the host BLAS library's worker thread but not the buffer the worker maps
// as it starts, and then tries to map for ever: the program ends (the soft
// limit is lifted at exit, and the worker maps its buffer).
TEST(AddressLimit, AProgramUnderASoftLimitThatMakesNoCallEnds) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    const std::string program = qltest::besideThisProgram(kLimitChild);
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    std::string report;
    const int probed = runChild({program.c_str(), "report", "1", 0, 60}, &report);
    ASSERT_TRUE(probed >= 0 && WIFEXITED(probed) && WEXITSTATUS(probed) == 0) << report;
    const size_t at = report.find("address space pages: ");
    ASSERT_NE(std::string::npos, at) << report;
    const size_t mapped = std::stoull(report.substr(at + 21)) * size_t(sysconf(_SC_PAGESIZE));
    // Room for the worker's stack (8 MB), not for its buffer.
    const int status = runChild({program.c_str(), "none", "2", mapped + (size_t(64) << 20), 60});
    ASSERT_GE(status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace

#if defined(QL_BUILD_CUDA_BACKEND)
const char *const kStartRoomChild = "start_room_child_qlcuda";
#else
const char *const kStartRoomChild = "start_room_child_qlopencl";
#endif

// A start that meets an address space nearly all taken (by another thread of
// the process, as a host library's workers map their buffers while the
// program loads; a preloaded shim takes it in the child, once the OpenCL
// loader has loaded its drivers): the first call computes or is refused as
// out of memory with the limit named, and once the room comes back (the
// taken room unmapped under a soft or a hard limit, or the soft limit
// raised) the call computes. The OpenCL driver, once its own start has run
// out of memory, lists a device whose first launch ends the process; its
// start must be refused before it is entered, and where the room goes inside
// that start, every later start is refused as out of memory too.
TEST(AddressLimit, AStartRefusedForRoomComputesOnceTheRoomComesBack) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    const std::string program = qltest::besideThisProgram(kStartRoomChild);
    const std::string shim = qltest::besideThisProgram("start_room_shim.so");
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    ASSERT_EQ(0, access(shim.c_str(), R_OK)) << shim;
    // Room for the start and a first build beyond what the child maps, of
    // which 16 MB are left once the room is taken.
    const struct {
        const char *kind, *back;
    } cases[] = {{"soft", "free"}, {"soft", "raise"}, {"hard", "free"}};
    for (const auto &c : cases) {
        const qltest::Ended ended = qltest::runBounded(
            program, {"560", c.kind, c.back},
            {"LD_PRELOAD=" + shim, "QL_TEST_ROOM_LEFT_MB=16", "OPENBLAS_NUM_THREADS=1"},
            std::chrono::seconds(120));
        EXPECT_TRUE(ended.inTime) << c.kind << " limit, room " << c.back << ": " << ended.output;
        EXPECT_EQ(0, ended.code) << c.kind << " limit, room " << c.back << ": " << ended.output;
    }
    ql_backend backend = QL_BACKEND_DEFAULT;
    ASSERT_EQ(QL_SUCCESS, ql_get_active_backend(&backend));
    if (backend != QL_BACKEND_OPENCL) return;
    for (const char *back : {"free", "raise"}) {
        const qltest::Ended ended =
            qltest::runBounded(program, {"560", "soft", back, "refused"},
                               {"LD_PRELOAD=" + shim, "QL_TEST_ROOM_LEFT_MB=16",
                                "QL_TEST_TAKE_IN_DEVICE_START=1", "OPENBLAS_NUM_THREADS=1"},
                               std::chrono::seconds(120));
        EXPECT_TRUE(ended.inTime) << "taken in the device start, room " << back << ": "
                                  << ended.output;
        EXPECT_EQ(0, ended.code) << "taken in the device start, room " << back << ": "
                                 << ended.output;
    }
}
