// Host memory that runs out inside a call: under an address-space limit a
// text, an array or an FFT plan that the host cannot hold is refused with
// QL_ERR_OUT_OF_MEMORY and a text that says so, and the process goes on.
// Each case runs in a child process of its own, whose limit ends with it.
#include "api_test_util.hpp"

#include <ql/data.h>
#include <ql/io.h>
#include <ql/signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace apitest;

// The process's address space in bytes (from /proc/self/statm).
size_t addressSpace() {
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

// Runs call with the address space limited to what the process has now and
// room bytes more; exits 0 when call refused with 101 and a text of memory
// and, the limit lifted, a small array can still be made, 1 otherwise (the
// text on standard error).
template <typename Call>
[[noreturn]] void refusedUnderLimit(size_t room, Call &&call) {
    rlimit old{};
    if (getrlimit(RLIMIT_AS, &old) != 0) std::_Exit(2);
    rlimit limit = old;
    limit.rlim_cur = addressSpace() + room;  // the soft limit, raised again below
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    const ql_err code = call();
    const std::string text = lastError();
    if (setrlimit(RLIMIT_AS, &old) != 0) std::_Exit(2);
    // The process goes on: a small array is still made and read.
    const dim_t four[1] = {4};
    const float values[4] = {1, 2, 3, 4};
    float back[4] = {};
    ql_array small = nullptr;
    ql_err after = ql_create_array(&small, values, 1, four, f32);
    if (after == QL_SUCCESS) after = ql_get_data_ptr(back, small);
    if (back[3] != 4) after = QL_ERR_UNKNOWN;
    const bool says = text.find("memory") != std::string::npos ||
                      text.find("allocation failed") != std::string::npos;
    if (code == QL_ERR_OUT_OF_MEMORY && says && after == QL_SUCCESS) std::_Exit(0);
    std::fprintf(stderr, "code %d, text \"%s\"\n", int(code), text.c_str());
    std::_Exit(1);
}

TEST(HostMemory, CallsThatCannotAllocateAnswerOutOfMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto textOfFourMillionValues = [] {
        Handle big = hostArray(std::vector<float>(size_t(1) << 22, 1.5f), {dim_t(1) << 22});
        refusedUnderLimit(size_t(1) << 20, [&] {
            char *text = nullptr;
            return ql_array_to_string(&text, "big", big, 6, true);
        });
    };
    EXPECT_EXIT(textOfFourMillionValues(), ::testing::ExitedWithCode(0), "");
    // An array of 512 MB that the host cannot hold: on a device whose memory
    // is the host's (the OpenCL library's CPU device, the CUDA stand-in) it
    // is refused when it is made, not when the device first uses it.
    const auto arrayBeyondTheHost = [] {
        // The device and the generator's kernel are made first, unlimited.
        const dim_t few[1] = {16};
        ql_array warm = nullptr;
        if (ql_randu(&warm, 1, few, f32) != QL_SUCCESS) std::_Exit(5);
        float first[16];
        if (ql_get_data_ptr(first, warm) != QL_SUCCESS) std::_Exit(5);
        refusedUnderLimit(size_t(64) << 20, [] {
            const dim_t dims[1] = {dim_t(1) << 27};
            ql_array big = nullptr;
            const ql_err code = ql_randu(&big, 1, dims, f32);
            // A buffer made would end the process inside the runtime at its
            // first use.
            if (code == QL_SUCCESS) ql_eval(big);
            return code;
        });
    };
    EXPECT_EXIT(arrayBeyondTheHost(), ::testing::ExitedWithCode(0), "");
    // An FFT of 2^23 points whose output fits but whose plan's work space
    // does not: refused before the plan is made or baked (FFTW and the
    // OpenCL runtime end the process when their allocations fail).
    const auto planBeyondTheHost = [] {
        const dim_t few[1] = {64}, many[1] = {dim_t(1) << 23};
        ql_array small = nullptr, smallOut = nullptr, big = nullptr;
        if (ql_randu(&small, 1, few, c32) != QL_SUCCESS ||
            ql_fft(&smallOut, small, 1.0, 64) != QL_SUCCESS ||
            ql_randu(&big, 1, many, c32) != QL_SUCCESS)
            std::_Exit(5);
        if (ql_eval(big) != QL_SUCCESS) std::_Exit(5);
        refusedUnderLimit(size_t(80) << 20, [&] {
            ql_array out = nullptr;
            return ql_fft(&out, big, 1.0, many[0]);
        });
    };
    EXPECT_EXIT(planBeyondTheHost(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
