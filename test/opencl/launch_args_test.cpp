// The launch helper sets only the arguments that differ from the last launch
// of the thread's kernel object: every launch must still see its own
// buffers, views, values and local memory, on one thread and on several at
// once, and after a launch whose arguments failed. The ThreadSanitizer
// configuration runs these tests too.
#include <Array.hpp>
#include <copy.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace opencl;

// Writes value plus the view's offset into each element of the view, through
// local memory of the group's size.
const char *kPut =
    "__kernel void put(__global int *out, KParam oInfo, int value, __local int *scratch) {\n"
    "    const size_t l = get_local_id(0);\n"
    "    scratch[l] = value + (int)oInfo.offset;\n"
    "    barrier(CLK_LOCAL_MEM_FENCE);\n"
    "    out[oInfo.offset + get_global_id(0)] = scratch[l];\n"
    "}\n";
const kernel::ProgramSource kPutSrc{kPut, std::strlen(kPut)};

cl::Kernel putKernel() { return kernel::getKernel("test_put_args", {kPutSrc}, "put", ""); }

std::vector<int> hostOf(const Array<int> &a) {
    std::vector<int> v(static_cast<size_t>(a.elements()));
    copyData(v.data(), a);
    return v;
}

// A sequence of launches of one kernel object in which each argument in turn
// changes alone (the buffer, the view's offset, the value, the local size)
// or comes back to an earlier value; every launch is checked. Returns the
// first mismatch, empty when there is none.
std::string runSequence(int seed) {
    constexpr int n = 16;
    Array<int> a = emptyArray<int>(ql::dim4(2 * n, 1, 1, 1));
    Array<int> b = emptyArray<int>(ql::dim4(2 * n, 1, 1, 1));
    struct Case {
        Array<int> *target;
        dim_t offset;
        int value;
        size_t group;
    };
    const Case cases[] = {
        {&a, 0, seed, 8},      {&b, 0, seed, 8},     {&a, 0, seed + 1, 8}, {&a, n, seed + 1, 8},
        {&a, n, seed + 1, 16}, {&b, n, seed + 2, 4}, {&a, 0, seed, 8},     {&b, 0, seed + 1, 16},
    };
    cl::Kernel put = putKernel();
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        const Case &k = cases[c];
        Array<int> view = subArray<int>(
            *k.target, {ql_seq{double(k.offset), double(k.offset + n - 1), 1}}, false);
        kernel::launch(put, cl::NDRange(n), cl::NDRange(k.group), Param(view), k.value,
                       cl::Local(k.group * sizeof(int)));
        const std::vector<int> got = hostOf(*k.target);
        for (dim_t i = 0; i < n; ++i) {
            const int want = k.value + int(k.offset);
            if (got[size_t(k.offset + i)] != want)
                return "case " + std::to_string(c) + " element " + std::to_string(i) + ": " +
                       std::to_string(got[size_t(k.offset + i)]) + " instead of " +
                       std::to_string(want);
        }
    }
    return "";
}

TEST(OpenCLLaunchArgs, EachLaunchSeesItsOwnArguments) { EXPECT_EQ("", runSequence(100)); }

TEST(OpenCLLaunchArgs, ThreadsLaunchingOneKernelKeepTheirArguments) {
    constexpr int threads = 4, rounds = 10;
    std::vector<std::string> failures(threads);
    std::vector<std::thread> pool;
    // The active device is the process's: every thread launches on it.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int r = 0; r < rounds && failures[size_t(t)].empty(); ++r)
                failures[size_t(t)] = runSequence(1000 * (t + 1) + r);
        });
    for (std::thread &th : pool) th.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ("", failures[size_t(t)]) << "thread " << t;
}

TEST(OpenCLLaunchArgs, AFailedArgumentIsSetAgainByTheNextLaunch) {
    cl::Kernel put = putKernel();
    Array<int> a = emptyArray<int>(ql::dim4(8, 1, 1, 1));
    kernel::launch(put, cl::NDRange(8), cl::NDRange(8), Param(a), 5, cl::Local(8 * sizeof(int)));
    // A value of the wrong size for argument 2 is refused and leaves the
    // argument unknown; the same launch as before then sets it again.
    const long long wide = 9;
    EXPECT_THROW(kernel::setArgBytes(put, 2, sizeof wide, &wide), cl::Error);
    kernel::launch(put, cl::NDRange(8), cl::NDRange(8), Param(a), 6, cl::Local(8 * sizeof(int)));
    for (int v : hostOf(a)) EXPECT_EQ(6, v);
    kernel::launch(put, cl::NDRange(8), cl::NDRange(8), Param(a), 5, cl::Local(8 * sizeof(int)));
    for (int v : hostOf(a)) EXPECT_EQ(5, v);
}

}  // namespace
