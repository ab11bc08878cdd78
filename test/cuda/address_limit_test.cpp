// Calls under an address-space limit set after the library started (as a
// batch system's `ulimit -v` leaves a process little room): a reduction,
// whose blocks of threads wait at barriers and each keep a stack, a product,
// which the host BLAS library runs in a buffer of its own, and a transform,
// whose plan the host FFT library makes, compute
// where the room holds them and are otherwise refused as out of memory with
// a text that names the limit; neither ever hangs, and once the limit is
// lifted the device computes again. Each case runs in a child process.
#include "common/child_process.hpp"
#include "common/entry_util.hpp"
#include "common/sanitized.hpp"

#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/linalg.h>
#include <ql/reduce.h>
#include <ql/signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <csignal>
#include <cstdlib>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Outcome { Computes, Refused, Either };

// Checks that a call that gave code and text computed or was refused as
// out of memory with a text naming the limit, as expected; number tells the
// check.
void expectOutcome(ql_err code, const std::string &text, Outcome expected, bool right, int number) {
    if (expected == Outcome::Computes || (expected == Outcome::Either && code == QL_SUCCESS)) {
        qltest::childCheck(code == QL_SUCCESS, number, std::to_string(code) + ": " + text);
        qltest::childCheck(right, number + 1, "wrong value");
        return;
    }
    qltest::childCheck(code == QL_ERR_OUT_OF_MEMORY, number, std::to_string(code) + ": " + text);
    const bool memory = text.find("out of memory") != std::string::npos ||
                        text.find("allocation failed") != std::string::npos ||
                        text.find("Out of host memory") != std::string::npos;
    qltest::childCheck(memory && text.find("RLIMIT_AS") != std::string::npos, number + 1, text);
}

// The same for the call that gave code last.
void expectOutcome(ql_err code, Outcome expected, bool right, int number) {
    expectOutcome(code, qltest::lastError(), expected, right, number);
}

// What each call of the children is to give.
struct Expected {
    Outcome transform, product, sum;
};

// Under the limit in force, the transforms of the columns of 1000 x 1000
// ones, their product and their sum (the checks from number on).
void callsOnOnes(ql_array ones, const Expected &expected, int number) {
    double re = 0, im = 0;
    ql_array spectra = nullptr;
    ql_err code = ql_fft(&spectra, ones, 1.0, 0);
    if (code == QL_SUCCESS) code = ql_sum_all(&re, &im, spectra);
    expectOutcome(code, expected.transform, re == 1e6, number);
    ql_release_array(spectra);
    ql_array square = nullptr;
    re = 0;
    code = ql_matmul(&square, ones, ones, QL_MAT_NONE, QL_MAT_NONE);
    if (code == QL_SUCCESS) code = ql_sum_all(&re, &im, square);
    expectOutcome(code, expected.product, re == 1e9, number + 2);
    ql_release_array(square);
    ql_array twos = nullptr;
    re = 0;
    code = ql_add(&twos, ones, ones, false);
    if (code == QL_SUCCESS) code = ql_sum_all(&re, &im, twos);
    expectOutcome(code, expected.sum, re == 2e6, number + 4);
    ql_release_array(twos);
}

// The child: 1000 x 1000 ones made unlimited; then, with the address space
// limited to what it maps and megabytes more, the calls; a second product
// after one that computed, with the room then taken down to 40 MB; and the
// same calls once the limit is lifted.
[[noreturn]] void callsUnderLimit(size_t megabytes, const Expected &expected) {
    // A call that never returns fails the case instead of waiting for ever.
    alarm(120);
    const dim_t dims[2] = {1000, 1000};
    ql_array ones = nullptr;
    qltest::childCheck(ql_constant(&ones, 1, 2, dims, f32) == QL_SUCCESS, 1, qltest::lastError());
    rlimit old{};
    qltest::childCheck(getrlimit(RLIMIT_AS, &old) == 0, 3, std::strerror(errno));
    rlimit limit = old;
    limit.rlim_cur = qltest::addressSpace() + (megabytes << 20);
    qltest::childCheck(setrlimit(RLIMIT_AS, &limit) == 0, 4, std::strerror(errno));
    callsOnOnes(ones, expected, 10);
    if (expected.product == Outcome::Computes) {
        // The BLAS library keeps the buffer of its first call, and a second
        // product computes in it.
        const size_t used = qltest::addressSpace(), keep = size_t(40) << 20;
        const size_t taken = limit.rlim_cur - used - keep;
        void *filler =
            mmap(nullptr, taken, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        qltest::childCheck(filler != MAP_FAILED, 20, std::strerror(errno));
        ql_array again = nullptr;
        double re = 0, im = 0;
        ql_err code = ql_matmul(&again, ones, ones, QL_MAT_NONE, QL_MAT_NONE);
        if (code == QL_SUCCESS) code = ql_sum_all(&re, &im, again);
        munmap(filler, taken);
        expectOutcome(code, Outcome::Computes, re == 1e9, 21);
    }
    qltest::childCheck(setrlimit(RLIMIT_AS, &old) == 0, 30, std::strerror(errno));
    callsOnOnes(ones, {Outcome::Computes, Outcome::Computes, Outcome::Computes}, 31);
    std::_Exit(0);
}

TEST(AddressLimit, KernelsAndLibraryCallsComputeOrAreRefusedForMemory) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        size_t megabytes;
        Expected expected;
    } cases[] = {
        // Hardly room for the transform's output or the sum's stacks.
        {6, {Outcome::Refused, Outcome::Refused, Outcome::Either}},
        // Room for the transform's output, not for its plan.
        {16, {Outcome::Refused, Outcome::Refused, Outcome::Either}},
        // The reduction's stacks fit only at their lean size on one host
        // thread; the BLAS library's buffer (128 MB) does not fit.
        {40, {Outcome::Either, Outcome::Refused, Outcome::Computes}},
        // Room for all, with fewer host threads than the default.
        {400, {Outcome::Computes, Outcome::Computes, Outcome::Computes}},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(callsUnderLimit(c.megabytes, c.expected), ::testing::ExitedWithCode(0), "")
            << c.megabytes << " MB more";
}

// What the calls of a child give on 100 x 100 ones: the sums of a new
// expression and of a second one built on it, each a kernel the process has
// not compiled, and the sum of a product.
struct Call {
    ql_err code = QL_ERR_UNKNOWN;
    std::string text;
    double sum = 0;

    // Keeps the code and the text of the call that gave code.
    bool keep(ql_err given) {
        code = given;
        if (code != QL_SUCCESS) text = qltest::lastError();
        return code == QL_SUCCESS;
    }
};

struct NewKernels {
    Call sine, tanh, product;
};

NewKernels newKernelsOnOnes(ql_array ones, bool productFirst) {
    NewKernels got;
    double im = 0;
    const auto product = [&] {
        ql_array square = nullptr;
        if (got.product.keep(ql_matmul(&square, ones, ones, QL_MAT_NONE, QL_MAT_NONE)))
            got.product.keep(ql_sum_all(&got.product.sum, &im, square));
        ql_release_array(square);
    };
    if (productFirst) product();
    ql_array sine = nullptr, tanh = nullptr;
    if (got.sine.keep(ql_sin(&sine, ones))) got.sine.keep(ql_sum_all(&got.sine.sum, &im, sine));
    if (sine && got.tanh.keep(ql_tanh(&tanh, sine)))
        got.tanh.keep(ql_sum_all(&got.tanh.sum, &im, tanh));
    ql_release_array(tanh);
    ql_release_array(sine);
    if (!productFirst) product();
    return got;
}

bool near(double value, double expected) {
    return std::abs(value - expected) <= 1e-4 * std::abs(expected);
}

// Checks the sums of the expressions and of the product (the checks from
// number on).
void expectNewKernels(const NewKernels &got, Outcome sums, Outcome product, int number) {
    const double sine = 1e4 * std::sin(1.0), tanh = 1e4 * std::tanh(std::sin(1.0));
    expectOutcome(got.sine.code, got.sine.text, sums, near(got.sine.sum, sine), number);
    expectOutcome(got.tanh.code, got.tanh.text, sums, near(got.tanh.sum, tanh), number + 2);
    expectOutcome(got.product.code, got.product.text, product, got.product.sum == 1e6, number + 4);
}

// The child: a first sum computes unlimited, with no kernel kept on disk;
// then, with the soft limit set to what the process maps and bytes more, a
// new expression and its sum, and a product (first, or after the sums):
// each computes or is refused for memory with the limit named, the sums as
// sums expects; once the limit is lifted all of them compute.
[[noreturn]] void newKernelsUnderLimit(size_t bytes, bool productFirst, Outcome sums) {
    alarm(120);
    setenv("QL_CUDAHOST_JIT_CACHE", "0", 1);
    const dim_t dims[2] = {100, 100};
    ql_array ones = nullptr;
    double sum = 0, im = 0;
    qltest::childCheck(ql_constant(&ones, 1, 2, dims, f32) == QL_SUCCESS, 1, qltest::lastError());
    qltest::childCheck(ql_sum_all(&sum, &im, ones) == QL_SUCCESS && sum == 1e4, 2,
                       qltest::lastError());
    rlimit old{};
    qltest::childCheck(getrlimit(RLIMIT_AS, &old) == 0, 3, std::strerror(errno));
    rlimit limit = old;
    limit.rlim_cur = qltest::addressSpace() + bytes;
    qltest::childCheck(setrlimit(RLIMIT_AS, &limit) == 0, 4, std::strerror(errno));
    const NewKernels limited = newKernelsOnOnes(ones, productFirst);
    qltest::childCheck(setrlimit(RLIMIT_AS, &old) == 0, 5, std::strerror(errno));
    expectNewKernels(limited, sums, Outcome::Either, 10);
    expectNewKernels(newKernelsOnOnes(ones, productFirst), Outcome::Computes, Outcome::Computes,
                     20);
    std::_Exit(0);
}

TEST(AddressLimit, KernelsNotYetCompiledComputeOrAreRefusedForMemoryWithLittleRoom) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t kib = 1024;
    const struct {
        size_t kilobytes;
        Outcome sums;
    } cases[] = {
        // Less room than a compile of LLVM may map: the process never enters
        // it, where it would abort (its own allocations) or be left broken
        // (an exception through its frames).
        {0, Outcome::Either},
        {256, Outcome::Either},
        {512, Outcome::Either},
        {1024, Outcome::Either},
        {2048, Outcome::Either},
        // Room for the compiles, not for the host BLAS library's buffer.
        {16384, Outcome::Computes},
    };
    for (const auto &c : cases)
        for (const bool productFirst : {false, true})
            EXPECT_EXIT(newKernelsUnderLimit(c.kilobytes * kib, productFirst, c.sums),
                        ::testing::ExitedWithCode(0), "")
                << c.kilobytes << " KiB more" << (productFirst ? ", the product first" : "");
}

// A program started under a limit of 1.5 GB with the host BLAS library's
// threads left at their default (one a core), whose workers take almost the
// whole address space as the program is loaded, and those without room try
// again for ever: every call returns, computing or refused for memory with
// the limit named, and the program ends (the soft limit is lifted at exit).
TEST(AddressLimitChild, DISABLED_CallsOfAProgramLoadedUnderALimit) {
    const dim_t dims[2] = {1000, 1000};
    ql_array ones = nullptr;
    const ql_err code = ql_constant(&ones, 1, 2, dims, f32);
    expectOutcome(code, Outcome::Either, true, 1);
    if (code == QL_SUCCESS)
        callsOnOnes(ones, {Outcome::Either, Outcome::Either, Outcome::Either}, 10);
}

TEST(AddressLimit, AProgramLoadedUnderALimitReturnsFromEveryCallAndEnds) {
#ifdef QL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory takes the address space";
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A call or an exit that never returns fails the case.
        alarm(120);
        unsetenv("OPENBLAS_NUM_THREADS");
        // The child runs its one test whatever shard of the suite this is.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        unsetenv("GTEST_SHARD_STATUS_FILE");
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        limit.rlim_cur = 1500000000;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        execl("/proc/self/exe", "/proc/self/exe",
              "--gtest_filter=AddressLimitChild.DISABLED_CallsOfAProgramLoadedUnderALimit",
              "--gtest_also_run_disabled_tests", static_cast<char *>(nullptr));
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The BLAS library ends the program itself (SIGINT) when a thread it
    // starts as the program is loaded finds no room for its stack.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        GTEST_SKIP() << "the host BLAS library ended the program as it started its threads";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
