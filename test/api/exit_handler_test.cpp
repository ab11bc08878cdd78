// A program's atexit handler that uses the library, registered before the
// library's first call (it runs once exit has gone past the library's
// state) or after it (it runs after the main thread's thread-local objects
// are destroyed). Each case runs in a child process, which must end with
// status 0, no signal and nothing on standard error. The handler's calls
// give the right values where they need only kernels main built; a call
// that would build a kernel at exit, or any call once the library's state
// is gone, is refused with QL_ERR_RUNTIME and a text that says so.
#include "common/entry_util.hpp"

#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/exception.h>
#include <ql/linalg.h>
#include <ql/memory.h>
#include <ql/reduce.h>
#include <ql/signal.h>
#include <ql/sort.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr dim_t kRows = 5, kColumns = 3;

// Exit codes of the child: a call failed in main, a result was wrong, or the
// handler's outcome was not the expected one.
constexpr int kMainFailed = 4, kWrongValues = 3, kWrongOutcome = 6;

// The column sums of f(x) over the kRows x kColumns array x = 0, 1, 2, ...
template <typename F>
bool columnSumsMatch(const float *sums, F f) {
    for (dim_t j = 0; j < kColumns; j++) {
        float expected = 0;
        for (dim_t i = 0; i < kRows; i++) expected += f(static_cast<float>(j * kRows + i));
        if (sums[j] != expected) return false;
    }
    return true;
}

// Makes x, the column sums of x * x + x (squared = true) or of x + x, and
// reads them into sums; the first failing code, else QL_SUCCESS.
ql_err columnSums(bool squared, float sums[kColumns]) {
    float data[kRows * kColumns];
    for (dim_t i = 0; i < kRows * kColumns; i++) data[i] = static_cast<float>(i);
    const dim_t dims[2] = {kRows, kColumns};
    ql_array x = nullptr, product = nullptr, total = nullptr, summed = nullptr;
    ql_err err = ql_create_array(&x, data, 2, dims, f32);
    if (err == QL_SUCCESS && squared) err = ql_mul(&product, x, x, false);
    if (err == QL_SUCCESS) err = ql_add(&total, squared ? product : x, x, false);
    if (err == QL_SUCCESS) err = ql_sum(&summed, total, 0);
    if (err == QL_SUCCESS) err = ql_get_data_ptr(sums, summed);
    for (ql_array a : {summed, total, product, x})
        if (a != nullptr && ql_release_array(a) != QL_SUCCESS && err == QL_SUCCESS)
            err = QL_ERR_INTERNAL;
    return err;
}

enum class Outcome { works, refused };

// When the handler is registered: before the library's first call, after it
// (and before main's column sums), or after main's column sums.
enum class Registered { beforeFirstCall, afterFirstCall, afterMainWork };

struct ExitCase {
    const char *name;
    Registered registered;
    bool mainComputes;    // main evaluates the column sums of x + x before exit
    bool handlerSquares;  // the handler's are of x * x + x, whose kernels main never built
    Outcome handler;
};

Outcome expectedOutcome = Outcome::works;
bool handlerSquares = false;

// Ends the child unless the handler's call had the expected outcome: it
// worked and valuesRight, or it was refused with QL_ERR_RUNTIME and a text
// that says the process is exiting.
void expectOutcomeAtExit(ql_err err, bool valuesRight) {
    if (err == QL_SUCCESS && expectedOutcome == Outcome::works) {
        if (!valuesRight) _exit(kWrongValues);
        return;
    }
    const std::string text = err == QL_SUCCESS ? "" : qltest::lastError();
    if (err == QL_ERR_RUNTIME && expectedOutcome == Outcome::refused &&
        text.find("The process is exiting") != std::string::npos)
        return;
    std::fprintf(stderr, "at exit: code %d, %s\n", static_cast<int>(err), text.c_str());
    _exit(kWrongOutcome);
}

void useLibraryAtExit() {
    float sums[kColumns] = {};
    const ql_err err = columnSums(handlerSquares, sums);
    expectOutcomeAtExit(err, columnSumsMatch(sums, [](float v) { return v + v; }));
}

// The library's first call, which starts its device; the child ends with
// kMainFailed if it fails.
void firstCall() {
    const dim_t one = 1;
    ql_array first = nullptr;
    if (ql_constant(&first, 1.0, 1, &one, f32) != QL_SUCCESS ||
        ql_release_array(first) != QL_SUCCESS)
        _exit(kMainFailed);
}

[[noreturn]] void runCase(const ExitCase &c) {
    expectedOutcome = c.handler;
    handlerSquares = c.handlerSquares;
    if (c.registered == Registered::beforeFirstCall) std::atexit(useLibraryAtExit);
    firstCall();
    if (c.registered == Registered::afterFirstCall) std::atexit(useLibraryAtExit);
    if (c.mainComputes) {
        float sums[kColumns] = {};
        if (columnSums(false, sums) != QL_SUCCESS) _exit(kMainFailed);
        if (!columnSumsMatch(sums, [](float v) { return v + v; })) _exit(kWrongValues);
    }
    if (c.registered == Registered::afterMainWork) std::atexit(useLibraryAtExit);
    std::exit(0);
}

TEST(ExitHandler, UsesTheLibraryOrIsRefusedWithoutACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ExitCase cases[] = {
        {"after the first call, kernels main built", Registered::afterFirstCall, true, false,
         Outcome::works},
        {"after main's column sums, kernels main built", Registered::afterMainWork, true, false,
         Outcome::works},
        {"after main's column sums, a kernel main never built", Registered::afterMainWork, true,
         true, Outcome::refused},
        {"after the first call, main computing nothing", Registered::afterFirstCall, false, false,
         Outcome::refused},
        {"before the first call", Registered::beforeFirstCall, false, false, Outcome::refused},
        {"before the first call, kernels main built", Registered::beforeFirstCall, true, false,
         Outcome::refused},
    };
    for (const ExitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(runCase(c), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    }
}

// The calls that run on a device library of the backend (the OpenCL
// library's BLAS, FFT and sort libraries keep programs the runtime built,
// which they release as exit begins), made by main and again by a handler
// registered after the first call: before main's call, so that what main's
// call makes is made after the handler was registered, or after it.
enum class LibraryCall { product, transform, sort };

struct LibraryExitCase {
    const char *name;
    LibraryCall call;
    Registered registered;  // afterFirstCall or afterMainWork
    Outcome handler;
};

LibraryCall handlerCall = LibraryCall::product;

// The result of call on its small input, as floats (a complex result as
// pairs); the first failing code, else QL_SUCCESS.
ql_err libraryCall(LibraryCall call, std::vector<float> &result) {
    const float square[4] = {1, 3, 2, 4}, ones[4] = {1, 1, 1, 1}, unsorted[4] = {3, 1, 2, 0};
    const dim_t squareDims[2] = {2, 2}, n = 4;
    ql_array in = nullptr, out = nullptr;
    ql_err err = QL_SUCCESS;
    switch (call) {
        case LibraryCall::product:
            err = ql_create_array(&in, square, 2, squareDims, f32);
            if (err == QL_SUCCESS) err = ql_matmul(&out, in, in, QL_MAT_NONE, QL_MAT_NONE);
            break;
        case LibraryCall::transform:
            err = ql_create_array(&in, ones, 1, &n, f32);
            if (err == QL_SUCCESS) err = ql_fft(&out, in, 1.0, 0);
            break;
        case LibraryCall::sort:
            err = ql_create_array(&in, unsorted, 1, &n, f32);
            if (err == QL_SUCCESS) err = ql_sort(&out, in, 0, true);
            break;
    }
    dim_t elements = 0;
    if (err == QL_SUCCESS) err = ql_get_elements(&elements, out);
    if (err == QL_SUCCESS) {
        const dim_t floats = call == LibraryCall::transform ? 2 * elements : elements;
        result.assign(static_cast<size_t>(floats), -1.0f);
        err = ql_get_data_ptr(result.data(), out);
    }
    for (ql_array a : {out, in})
        if (a != nullptr && ql_release_array(a) != QL_SUCCESS && err == QL_SUCCESS)
            err = QL_ERR_INTERNAL;
    return err;
}

std::vector<float> expectedResult(LibraryCall call) {
    switch (call) {
        case LibraryCall::product:
            return {7, 15, 10, 22};
        case LibraryCall::transform:
            return {4, 0, 0, 0, 0, 0, 0, 0};
        case LibraryCall::sort:
            return {0, 1, 2, 3};
    }
    return {};
}

void useDeviceLibraryAtExit() {
    std::vector<float> result;
    const ql_err err = libraryCall(handlerCall, result);
    expectOutcomeAtExit(err, result == expectedResult(handlerCall));
}

[[noreturn]] void runLibraryCase(const LibraryExitCase &c) {
    expectedOutcome = c.handler;
    handlerCall = c.call;
    firstCall();
    if (c.registered == Registered::afterFirstCall) std::atexit(useDeviceLibraryAtExit);
    std::vector<float> result;
    if (libraryCall(c.call, result) != QL_SUCCESS) _exit(kMainFailed);
    if (result != expectedResult(c.call)) _exit(kWrongValues);
    if (c.registered == Registered::afterMainWork) std::atexit(useDeviceLibraryAtExit);
    std::exit(0);
}

#if defined(QL_BUILD_CUDA_BACKEND)
// The stand-in's libraries run on the host and keep nothing of a runtime.
constexpr Outcome kDeviceLibraryAtExit = Outcome::works;
#else
constexpr Outcome kDeviceLibraryAtExit = Outcome::refused;
#endif

TEST(ExitHandler, DeviceLibraryCallsWorkOrAreRefusedWithoutACrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LibraryExitCase cases[] = {
        {"a matrix product, registered before main's", LibraryCall::product,
         Registered::afterFirstCall, kDeviceLibraryAtExit},
        {"a matrix product, registered after main's", LibraryCall::product,
         Registered::afterMainWork, kDeviceLibraryAtExit},
        {"a transform, registered before main's", LibraryCall::transform,
         Registered::afterFirstCall, kDeviceLibraryAtExit},
        {"a transform, registered after main's", LibraryCall::transform, Registered::afterMainWork,
         kDeviceLibraryAtExit},
        {"a sort, registered before main's", LibraryCall::sort, Registered::afterFirstCall,
         kDeviceLibraryAtExit},
        {"a sort, registered after main's", LibraryCall::sort, Registered::afterMainWork,
         kDeviceLibraryAtExit},
    };
    for (const LibraryExitCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(runLibraryCase(c), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
    }
}

}  // namespace
