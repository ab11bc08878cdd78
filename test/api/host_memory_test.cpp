// Host memory that runs out inside a call: under an address-space limit a
// text, an array or an FFT plan that the host cannot hold is refused with
// QL_ERR_OUT_OF_MEMORY and a text that says so, and the process goes on.
// Each case runs in a child process of its own, whose limit ends with it.
#include "api_test_util.hpp"
#include "common/child_process.hpp"

#include <ql/data.h>
#include <ql/io.h>
#include <ql/signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace apitest;

// Runs call with the address space limited to what the process has now and
// room bytes more; gives 0 when call refused with 101 and a text of memory
// (or, with mayAnswer, succeeded) and, the limit lifted, a small array can
// still be made, 1 otherwise (the text on standard error).
template <typename Call>
int outcomeUnderLimit(size_t room, bool mayAnswer, Call &&call) {
    rlimit old{};
    if (getrlimit(RLIMIT_AS, &old) != 0) return 2;
    rlimit limit = old;
    limit.rlim_cur = qltest::addressSpace() + room;  // the soft limit, raised again below
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
    const ql_err code = call();
    const std::string text = lastError();
    if (setrlimit(RLIMIT_AS, &old) != 0) return 2;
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
    const bool refused = code == QL_ERR_OUT_OF_MEMORY && says;
    if ((refused || (mayAnswer && code == QL_SUCCESS)) && after == QL_SUCCESS) return 0;
    std::fprintf(stderr, "code %d, text \"%s\"\n", int(code), text.c_str());
    return 1;
}

// Exits 0 when call, under room bytes more address space, refused with 101.
template <typename Call>
[[noreturn]] void refusedUnderLimit(size_t room, Call &&call) {
    std::_Exit(outcomeUnderLimit(room, false, std::forward<Call>(call)));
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
    // Arrays of 512 and 100 MB that the host cannot hold: on a device whose
    // memory is the host's (the OpenCL library's CPU device, the CUDA
    // stand-in) they are refused when they are made, not when the device
    // first uses them. The whole of the array is asked for: the smaller one
    // fits in half of it.
    for (const dim_t megabytes : {512, 100}) {
        const auto arrayBeyondTheHost = [megabytes] {
            // The device and the generator's kernel are made first, unlimited.
            const dim_t few[1] = {16};
            ql_array warm = nullptr;
            if (ql_randu(&warm, 1, few, f32) != QL_SUCCESS) std::_Exit(5);
            float first[16];
            if (ql_get_data_ptr(first, warm) != QL_SUCCESS) std::_Exit(5);
            refusedUnderLimit(size_t(64) << 20, [megabytes] {
                const dim_t dims[1] = {megabytes << 18};
                ql_array big = nullptr;
                const ql_err code = ql_randu(&big, 1, dims, f32);
                // A buffer made would end the process inside the runtime at
                // its first use.
                if (code == QL_SUCCESS) ql_eval(big);
                return code;
            });
        };
        EXPECT_EXIT(arrayBeyondTheHost(), ::testing::ExitedWithCode(0), "") << megabytes << " MB";
    }
    // An FFT of 2^23 points whose output fits but whose plan's work space
    // does not: refused before the plan is made or baked (FFTW and the
    // OpenCL runtime end the process when their allocations fail).
    // The OpenCL library's bake asks for the room of its build besides
    // (about 424 MB on this device) and the 64 MB output is made first: 590
    // MB is between what once and twice the data need.
    std::vector<size_t> rooms = {80};
#if !defined(QL_BUILD_CUDA_BACKEND)
    rooms.push_back(590);
#endif
    for (const size_t megabytes : rooms) {
        const auto planBeyondTheHost = [megabytes] {
            const dim_t few[1] = {64}, many[1] = {dim_t(1) << 23};
            ql_array small = nullptr, smallOut = nullptr, big = nullptr;
            if (ql_randu(&small, 1, few, c32) != QL_SUCCESS ||
                ql_fft(&smallOut, small, 1.0, 64) != QL_SUCCESS ||
                ql_randu(&big, 1, many, c32) != QL_SUCCESS)
                std::_Exit(5);
            if (ql_eval(big) != QL_SUCCESS) std::_Exit(5);
            refusedUnderLimit(megabytes << 20, [&] {
                ql_array out = nullptr;
                return ql_fft(&out, big, 1.0, many[0]);
            });
        };
        EXPECT_EXIT(planBeyondTheHost(), ::testing::ExitedWithCode(0), "")
            << megabytes << " MB of room";
    }
}

// Runs call under room bytes more address space with a program store of its
// own, empty (removed afterwards), so that the programs it needs are built
// from source and their binaries read back to be kept; exits 0 when call
// answered, or refused with 101, and the process went on.
template <typename Call>
[[noreturn]] void newProgramsUnderLimit(size_t room, Call &&call) {
    char dir[] = "/tmp/ql-host-memory-XXXXXX";
    if (mkdtemp(dir) == nullptr || setenv("QL_OPENCL_PROGRAM_CACHE", dir, 1) != 0) std::_Exit(2);
    const int outcome = outcomeUnderLimit(room, true, std::forward<Call>(call));
    std::filesystem::remove_all(dir);
    std::_Exit(outcome);
}

// The reduction, the fused kernel and the device libraries' programs (the
// sort's, the matrix product's) that a call builds on its first use under a
// limit: the device compiler runs in the process, and so do the buffers
// that the device libraries make themselves. Each call answers right or is
// refused with 101; the process goes on.
TEST(HostMemory, FirstBuildsUnderALimitAnswerOrRefuse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Call = ql_err (*)(ql_array);
    struct Case {
        const char *name;
        size_t megabytes;
        Call call;
    };
    const Case cases[] = {
        {"minimum", 200,
         [](ql_array in) {
             double re = 0, im = 0;
             const ql_err code = ql_min_all(&re, &im, in);
             return code == QL_SUCCESS && re != 1 ? QL_ERR_UNKNOWN : code;
         }},
        // A refusal of an array first leaves the process next to its limit.
        {"sum after a refused array", 300,
         [](ql_array) {
             const dim_t many[1] = {dim_t(100) << 20}, few[1] = {1000};
             ql_array big = nullptr, two = nullptr, three = nullptr, sum = nullptr;
             if (ql_randu(&big, 1, many, f32) != QL_ERR_OUT_OF_MEMORY) return QL_ERR_UNKNOWN;
             if (ql_constant(&two, 2, 1, few, f32) != QL_SUCCESS ||
                 ql_constant(&three, 3, 1, few, f32) != QL_SUCCESS ||
                 ql_add(&sum, two, three, false) != QL_SUCCESS)
                 return QL_ERR_UNKNOWN;
             std::vector<float> back(1000);
             const ql_err code = ql_get_data_ptr(back.data(), sum);
             return code == QL_SUCCESS && back[999] != 5 ? QL_ERR_UNKNOWN : code;
         }},
        {"sort", 200,
         [](ql_array in) {
             ql_array out = nullptr;
             const ql_err code = ql_sort(&out, in, 0, true);
             return code == QL_SUCCESS ? ql_eval(out) : code;
         }},
        {"sort by index", 200,
         [](ql_array in) {
             ql_array out = nullptr, index = nullptr;
             const ql_err code = ql_sort_index(&out, &index, in, 0, true);
             return code == QL_SUCCESS ? ql_eval(index) : code;
         }},
        {"matrix product", 200,
         [](ql_array in) {
             const dim_t square[2] = {512, 512};
             ql_array matrix = nullptr, out = nullptr;
             ql_err code = ql_moddims(&matrix, in, 2, square);
             if (code == QL_SUCCESS)
                 code = ql_matmul(&out, matrix, matrix, QL_MAT_NONE, QL_MAT_NONE);
             return code == QL_SUCCESS ? ql_eval(out) : code;
         }},
    };
    for (const Case &c : cases) {
        const auto firstBuild = [&c] {
            // The device and the input, 2^18 values from 1 on, are made
            // first, unlimited.
            std::vector<float> values(size_t(1) << 18);
            for (size_t i = 0; i < values.size(); i++) values[i] = float((i * 7919) % 1000 + 1);
            const dim_t dims[1] = {dim_t(values.size())};
            ql_array in = nullptr;
            if (ql_create_array(&in, values.data(), 1, dims, f32) != QL_SUCCESS) std::_Exit(5);
            newProgramsUnderLimit(c.megabytes << 20, [&] { return c.call(in); });
        };
        EXPECT_EXIT(firstBuild(), ::testing::ExitedWithCode(0), "") << c.name;
    }
}

// A child process of a started library whose host BLAS library starts
// worker threads under an address-space limit that cannot hold their
// buffers (128 MB each): those workers try again for ever, and the BLAS
// library's exit waits for them. The process still ends, well: the library
// lifts the soft limit as the process exits.
[[noreturn]] void exitWithBlasWorkersStartedUnderALimit() {
    // A child that hangs at exit fails instead of waiting for ever.
    alarm(120);
    using SetThreads = void (*)(int);
    const auto setThreads =
        reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    if (setThreads == nullptr) std::_Exit(3);
    const dim_t four[1] = {4};
    ql_array small = nullptr;
    float back[4] = {};
    if (ql_constant(&small, 2, 1, four, f32) != QL_SUCCESS || ql_get_data_ptr(back, small) != 0 ||
        back[3] != 2)
        std::_Exit(4);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(5);
    limit.rlim_cur = qltest::addressSpace() + (size_t(64) << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(5);
    // More workers than the library runs: they start now, under the limit.
    setThreads(64);
    std::exit(0);
}

TEST(HostMemory, AProgramWhoseBlasWorkersStartUnderALimitEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (dlsym(RTLD_DEFAULT, "openblas_set_num_threads") == nullptr)
        GTEST_SKIP() << "the host BLAS library is not OpenBLAS";
    EXPECT_EXIT(exitWithBlasWorkersStartedUnderALimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
