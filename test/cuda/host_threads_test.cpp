// A host thread of the user's that calls the library: the runtime keeps its
// current device per host thread, so the library makes its active device
// current on every thread it is called from.
#if __has_include(<cudahost/control.hpp>)
#include "device_fixture.hpp"

#include <ql/arith.h>
#include <ql/device.h>
#include <ql/array.h>
#include <ql/exception.h>
#include <ql/ireduce.h>
#include <ql/memory.h>
#include <ql/reduce.h>
#include <ql/scan.h>
#include <ql/shape.h>

#include <cuda_runtime.h>

#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using devtest::SimulatedMachine;
using devtest::TwoDeviceMachine;

// (a + b) * a over `n` floats, created, computed and read back on the calling
// thread; returns a description of the first problem, or an empty text.
std::string chain(float base, float offset, dim_t n) {
    std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n), offset), out(a.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = base + float(i);
    ql_array x = nullptr, y = nullptr, sum = nullptr, product = nullptr;
    std::string problem;
    if (ql_create_array(&x, a.data(), 1, &n, f32) != QL_SUCCESS ||
        ql_create_array(&y, b.data(), 1, &n, f32) != QL_SUCCESS)
        problem = "create";
    else if (ql_add(&sum, x, y, false) != QL_SUCCESS ||
             ql_mul(&product, sum, x, false) != QL_SUCCESS)
        problem = "arithmetic: " + qltest::lastError();
    else if (ql_get_data_ptr(out.data(), product) != QL_SUCCESS)
        problem = "read back";
    for (size_t i = 0; problem.empty() && i < a.size(); ++i)
        if (out[i] != (a[i] + offset) * a[i]) problem = "value " + std::to_string(i);
    for (ql_array h : {x, y, sum, product})
        if (h) ql_release_array(h);
    return problem;
}

TEST_F(TwoDeviceMachine, AThreadOfTheUserFindsTheActiveDeviceCurrent) {
    ASSERT_EQ(ql_set_device(1), QL_SUCCESS);
    const int native = cuda::nativeDeviceId(1);
    ASSERT_NE(native, 0) << "the case needs an active device that is not the runtime's default";
    std::string problem;
    std::thread user([&] {
        for (int round = 0; round < 3 && problem.empty(); ++round) {
            problem = chain(float(100 * round), float(round), 4096);
            int current = -1;
            cudaGetDevice(&current);
            if (problem.empty() && current != native)
                problem = "runtime device " + std::to_string(current);
        }
    });
    user.join();
    EXPECT_EQ(problem, "");
    int active = -1;
    ASSERT_EQ(ql_get_device(&active), QL_SUCCESS);
    EXPECT_EQ(active, 1);
}

// The active device is the process's: the device one thread sets is the
// one the next thread's calls use, in turn, and their work runs there.
TEST_F(TwoDeviceMachine, TheActiveDeviceIsTheProcesssFromThreadToThread) {
    std::string problem;
    int seen = -1;
    std::thread([&] {
        if (ql_set_device(1) != QL_SUCCESS) problem = "set device 1";
        if (problem.empty()) problem = chain(1.0f, 2.0f, 1000);
    }).join();
    ASSERT_EQ(problem, "");
    std::thread([&] {
        if (ql_get_device(&seen) != QL_SUCCESS) problem = "get device";
        if (problem.empty()) problem = chain(3.0f, 4.0f, 1037);
        int native = -1;
        cudaGetDevice(&native);
        if (problem.empty() && native != cuda::nativeDeviceId(1))
            problem = "runtime device " + std::to_string(native);
        if (problem.empty() && ql_set_device(0) != QL_SUCCESS) problem = "set device 0";
    }).join();
    ASSERT_EQ(problem, "");
    EXPECT_EQ(seen, 1);
    int active = -1;
    ASSERT_EQ(ql_get_device(&active), QL_SUCCESS);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(chain(5.0f, 6.0f, 999), "");
}

// Eight threads whose first call is an allocation, all at once, on a backend
// that has built nothing yet: they share one device manager and one pool, so
// the pool counts every buffer they hold.
TEST_F(SimulatedMachine, ThreadsMakingTheFirstAllocationTogetherShareOnePool) {
    constexpr int kThreads = 8;
    for (int attempt = 0; attempt < 20; ++attempt) {
        devtest::forgetDeviceState();
        std::atomic<int> waiting{kThreads};
        std::vector<void *> buffers(kThreads, nullptr);
        std::vector<ql_err> statuses(kThreads, QL_SUCCESS);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0) std::this_thread::yield();
                statuses[t] = ql_alloc_device(&buffers[t], 1024 * (t + 1));
            });
        for (std::thread &t : threads) t.join();
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(statuses[t], QL_SUCCESS) << "thread " << t;
        const devtest::Usage held = devtest::usage();
        EXPECT_EQ(held.lockBuffers, size_t(kThreads)) << "attempt " << attempt;
        EXPECT_EQ(held.lockBytes, size_t(1024 * kThreads * (kThreads + 1) / 2))
            << "attempt " << attempt;
        for (void *buffer : buffers) EXPECT_EQ(ql_free_device(buffer), QL_SUCCESS);
        if (HasFailure()) break;
    }
}

// The C library carves the static thread-local storage of every module
// loaded at start-up out of the stack of each thread it creates. On the
// stand-in the kernels' static shared arrays live in a heap arena of the
// host thread that runs the block, so what the library adds to that storage
// is a few pointers, whatever its kernels declare; a user's thread with the
// default 8 MB stack, or a much smaller one, keeps its stack.
int addThreadLocalBytes(dl_phdr_info *info, size_t, void *total) {
    for (int i = 0; i < info->dlpi_phnum; i++)
        if (info->dlpi_phdr[i].p_type == PT_TLS)
            *static_cast<size_t *>(total) += info->dlpi_phdr[i].p_memsz;
    return 0;
}

// The same, for the library's own modules alone (libqlcuda and the stand-in's
// libqlcuda* libraries): a sanitizer's runtime in the program keeps its own
// thread state there, which is not the library's to answer for.
int addLibraryThreadLocalBytes(dl_phdr_info *info, size_t size, void *total) {
    const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    const char *name = slash ? slash + 1 : (info->dlpi_name ? info->dlpi_name : "");
    if (std::strncmp(name, "libqlcuda", 9) != 0) return 0;
    return addThreadLocalBytes(info, size, total);
}

TEST(StandInSharedMemory, ThreadLocalStorageLeavesAThreadItsStack) {
    size_t total = 0;
    dl_iterate_phdr(addThreadLocalBytes, &total);
    EXPECT_LT(total, size_t(6) << 20) << total << " bytes of thread-local storage per thread";
}

// A rows x cols matrix of small whole numbers, so that every sum is exact.
constexpr dim_t kRows = 300, kCols = 70;
float matrixValue(dim_t i, dim_t j) { return float((i * 7 + j * 13) % 101); }

// The sums of the matrix along dimension `dim`.
std::vector<float> sumsAlong(int dim) {
    std::vector<float> r(dim == 0 ? kCols : kRows, 0.f);
    for (dim_t j = 0; j < kCols; ++j)
        for (dim_t i = 0; i < kRows; ++i) r[dim == 0 ? j : i] += matrixValue(i, j);
    return r;
}

struct SharedMemoryCase {
    const char *what;
    std::function<ql_err(ql_array *, ql_array)> run;
    std::function<std::vector<float>()> expected;
};

// Operations whose kernels declare static shared arrays, each against its
// host reference.
std::vector<SharedMemoryCase> sharedMemoryCases() {
    auto at = matrixValue;
    return {
        {"sum of columns", [](ql_array *out, ql_array in) { return ql_sum(out, in, 0); },
         [] { return sumsAlong(0); }},
        {"sum of rows", [](ql_array *out, ql_array in) { return ql_sum(out, in, 1); },
         [] { return sumsAlong(1); }},
        {"largest of each column",
         [](ql_array *out, ql_array in) {
             ql_array idx = nullptr;
             ql_err status = ql_imax(out, &idx, in, 0);
             if (idx) ql_release_array(idx);
             return status;
         },
         [at] {
             std::vector<float> r(kCols, 0.f);
             for (dim_t j = 0; j < kCols; ++j)
                 for (dim_t i = 0; i < kRows; ++i) r[j] = std::max(r[j], at(i, j));
             return r;
         }},
        {"running sum along rows", [](ql_array *out, ql_array in) { return ql_accum(out, in, 1); },
         [at] {
             std::vector<float> r(kRows * kCols);
             for (dim_t i = 0; i < kRows; ++i)
                 for (dim_t j = 0, sum = 0; j < kCols; ++j)
                     r[i + kRows * j] = float(sum += dim_t(at(i, j)));
             return r;
         }},
        {"transpose", [](ql_array *out, ql_array in) { return ql_transpose(out, in, false); },
         [at] {
             std::vector<float> r(kRows * kCols);
             for (dim_t i = 0; i < kRows; ++i)
                 for (dim_t j = 0; j < kCols; ++j) r[j + kCols * i] = at(i, j);
             return r;
         }},
    };
}

// Runs every case on the calling thread; returns the first problem, or an
// empty text.
std::string runSharedMemoryCases() {
    std::vector<float> host(kRows * kCols);
    for (dim_t j = 0; j < kCols; ++j)
        for (dim_t i = 0; i < kRows; ++i) host[i + kRows * j] = matrixValue(i, j);
    const dim_t dims[] = {kRows, kCols};
    ql_array in = nullptr;
    if (ql_create_array(&in, host.data(), 2, dims, f32) != QL_SUCCESS) return "create";
    std::string problem;
    for (const SharedMemoryCase &c : sharedMemoryCases()) {
        ql_array out = nullptr;
        const std::vector<float> want = c.expected();
        std::vector<float> got(want.size());
        if (c.run(&out, in) != QL_SUCCESS)
            problem = std::string(c.what) + ": " + qltest::lastError();
        else if (ql_get_data_ptr(got.data(), out) != QL_SUCCESS)
            problem = std::string(c.what) + ": read back";
        else if (got != want)
            problem = std::string(c.what) + ": wrong values";
        if (out) ql_release_array(out);
        if (!problem.empty()) break;
    }
    ql_release_array(in);
    return problem;
}

// A thread with a quarter of a megabyte of stack, as a user may ask for
// many threads: the kernels' shared arrays must not need room there.
TEST_F(SimulatedMachine, SharedMemoryKernelsRunOnAThreadWithASmallStack) {
    size_t total = 0;
    dl_iterate_phdr(addLibraryThreadLocalBytes, &total);
    EXPECT_LT(total, size_t(64) << 10)
        << total << " bytes of the library's thread-local storage per thread";

    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, size_t(256) << 10), 0);
    std::string problem = "not run";
    pthread_t user;
    const int created = pthread_create(
        &user, &attr,
        [](void *out) -> void * {
            *static_cast<std::string *>(out) = runSharedMemoryCases();
            return nullptr;
        },
        &problem);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0) << "a thread with a 256 KiB stack cannot start";
    pthread_join(user, nullptr);
    EXPECT_EQ(problem, "");
}

}  // namespace
#endif
