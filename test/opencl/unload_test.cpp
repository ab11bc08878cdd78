// A program that ends with work still queued: the library waits for it when
// it unloads, before the process destroys what the OpenCL runtime's worker
// threads use (they would otherwise go on compiling and running it).
#include "platform.hpp"

#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/device.h>
#include <ql/sort.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

cl_event lastQueued = nullptr;

// Runs after the library's objects are destroyed at exit (it is registered
// before the library starts). Exit code 3: the work was still queued.
void expectQueueFinished() {
    cl_int status = CL_QUEUED;
    if (clGetEventInfo(lastQueued, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status,
                       nullptr) != CL_SUCCESS ||
        status != CL_COMPLETE)
        _exit(3);
}

// A child process that starts the library, queues a few large fused
// evaluations behind each other and exits without waiting for them.
[[noreturn]] void exitWithWorkQueued() {
    std::atexit(expectQueueFinished);
    const dim_t n = dim_t(1) << 23;
    const std::vector<float> ones(static_cast<size_t>(n), 1.0f);
    ql_array x = nullptr;
    if (ql_create_array(&x, ones.data(), 1, &n, f32) != QL_SUCCESS) _exit(4);
    ql_array chain = x;
    for (int i = 0; i < 60; i++) {
        ql_array next = nullptr;
        const ql_err status =
            i % 2 ? ql_mul(&next, chain, x, false) : ql_add(&next, chain, x, false);
        if (status != QL_SUCCESS) _exit(4);
        if (i % 10 == 9 && ql_eval(next) != QL_SUCCESS) _exit(4);
        chain = next;
    }
    if (clEnqueueMarkerWithWaitList(opencl::activeQueue()(), 0, nullptr, &lastQueued) != CL_SUCCESS)
        _exit(4);
    std::exit(0);
}

TEST(Unload, WorkStillQueuedAtExitIsFinishedFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithWorkQueued(), ::testing::ExitedWithCode(0), "");
}

// Runs after the main thread's thread-local objects are destroyed, the sort
// library's program caches among them. Exit code 5: the sort was not
// refused with the runtime code; 6: a call that needs no sort failed.
void sortAtExit() {
    const dim_t n = 4;
    const float data[4] = {3, 1, 2, 0};
    ql_array a = nullptr, sorted = nullptr, doubled = nullptr;
    if (ql_create_array(&a, data, 1, &n, f32) != QL_SUCCESS) _exit(6);
    if (ql_add(&doubled, a, a, false) != QL_SUCCESS || ql_eval(doubled) != QL_SUCCESS) _exit(6);
    if (ql_sort(&sorted, a, 0, true) != QL_ERR_RUNTIME || sorted != nullptr) _exit(5);
}

// A child process that sorts, so that the sort library has made its caches
// on the main thread, and builds the sum that sortAtExit evaluates, then
// registers sortAtExit and exits.
[[noreturn]] void sortThenExit() {
    const dim_t n = 4;
    const float data[4] = {2, 3, 1, 0};
    ql_array a = nullptr, sorted = nullptr, doubled = nullptr;
    if (ql_create_array(&a, data, 1, &n, f32) != QL_SUCCESS) _exit(4);
    if (ql_sort(&sorted, a, 0, true) != QL_SUCCESS || ql_eval(sorted) != QL_SUCCESS) _exit(4);
    if (ql_add(&doubled, a, a, false) != QL_SUCCESS || ql_eval(doubled) != QL_SUCCESS) _exit(4);
    std::atexit(sortAtExit);
    std::exit(0);
}

TEST(Unload, ASortFromAnAtexitHandlerIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(sortThenExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
