// The device, backend-identity and memory entry points as every backend
// library offers them: each reports itself as the only backend.
#include "api_test_util.hpp"
#include "common/child_process.hpp"
#include "memory_test_util.hpp"

#include <core/cache_bound.hpp>

#include <cstdlib>
#include <vector>

using namespace apitest;

namespace {

#if defined(QL_BUILD_CUDA_BACKEND)
constexpr ql_backend kOwnBackend = QL_BACKEND_CUDA;
constexpr ql_backend kOtherBackend = QL_BACKEND_OPENCL;
#else
constexpr ql_backend kOwnBackend = QL_BACKEND_OPENCL;
constexpr ql_backend kOtherBackend = QL_BACKEND_CUDA;
#endif

}  // namespace

TEST(BackendIdentity, TheLibraryIsItsOnlyBackend) {
    ql_backend backend = QL_BACKEND_DEFAULT;
    EXPECT_EQ(QL_SUCCESS, ql_get_active_backend(&backend));
    EXPECT_EQ(kOwnBackend, backend);
    int available = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_available_backends(&available));
    EXPECT_EQ(static_cast<int>(kOwnBackend), available);
    unsigned count = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_backend_count(&count));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(QL_SUCCESS, ql_set_backend(kOwnBackend));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_backend(kOtherBackend));
    EXPECT_NE(std::string::npos, lastError().find("Expected: bknd==getBackend()"));
}

TEST(BackendIdentity, ArraysCarryTheBackendAndDevice) {
    Handle a = hostArray(sequence<float>(4), {4});
    ql_backend backend = QL_BACKEND_DEFAULT;
    EXPECT_EQ(QL_SUCCESS, ql_get_backend_id(&backend, a));
    EXPECT_EQ(kOwnBackend, backend);
    int device = -1, active = -2;
    EXPECT_EQ(QL_SUCCESS, ql_get_device_id(&device, a));
    EXPECT_EQ(QL_SUCCESS, ql_get_device(&active));
    EXPECT_EQ(active, device);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_backend_id(&backend, nullptr));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_device_id(&device, nullptr));
}

TEST(Devices, InformationSelectionAndSync) {
    int count = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_count(&count));
    ASSERT_GE(count, 1);
    char *text = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_info_string(&text, true));
    const std::string info = text;
    ql_free_host(text);
    EXPECT_EQ('\n', info.back());

    char name[64], platform[10], toolkit[64], compute[10];
    EXPECT_EQ(QL_SUCCESS, ql_device_info(name, platform, toolkit, compute));
    EXPECT_GT(std::strlen(name), 0u);

    int active = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_device(&active));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_device(-1));
    EXPECT_NE(std::string::npos, lastError().find("Expected: device >= 0"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_device(count));
    EXPECT_NE(std::string::npos, lastError().find("Expected: setDevice(device) >= 0"));
    EXPECT_EQ(QL_SUCCESS, ql_set_device(active));
    EXPECT_EQ(QL_SUCCESS, ql_sync(-1));
    EXPECT_EQ(QL_SUCCESS, ql_sync(active));
    int after = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_device(&after));
    EXPECT_EQ(active, after);
    bool dbl = false;
    EXPECT_EQ(QL_SUCCESS, ql_get_dbl_support(&dbl, active));
}

TEST(Devices, EvalRunsAPendingArrayOnce) {
    Handle a = pendingConstant<int>({4, 4}, 3);
    EXPECT_EQ(QL_SUCCESS, ql_eval(a));
    EXPECT_TRUE(isEvaluated<int>(a));
    void *first = nullptr, *second = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&first, a));
    EXPECT_EQ(QL_SUCCESS, ql_eval(a));
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&second, a));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::vector<int>(16, 3), readBack<int>(a));
}

TEST(Memory, DeviceAllocationsAreCountedUntilFreed) {
    size_t bytes0 = 0, buffers0 = 0, lockBytes0 = 0, lockBuffers0 = 0;
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(&bytes0, &buffers0, &lockBytes0, &lockBuffers0));
    void *zero = reinterpret_cast<void *>(1);
    EXPECT_EQ(QL_SUCCESS, ql_alloc_device(&zero, 0));
    EXPECT_EQ(nullptr, zero);

    void *ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&ptr, 4096));
    ASSERT_NE(nullptr, ptr);
    size_t bytes = 0, buffers = 0, lockBytes = 0, lockBuffers = 0;
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(&bytes, &buffers, &lockBytes, &lockBuffers));
    EXPECT_EQ(lockBuffers0 + 1, lockBuffers);
    EXPECT_EQ(lockBytes0 + 4096, lockBytes);
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(QL_SUCCESS, ql_device_gc());

    void *pinned = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_pinned(&pinned, 256));
    ASSERT_NE(nullptr, pinned);
    EXPECT_EQ(QL_SUCCESS, ql_free_pinned(pinned));
    void *host = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_host(&host, 16));
    EXPECT_EQ(QL_SUCCESS, ql_free_host(host));
}

TEST(Memory, StepSizeAndTableChecks) {
    size_t step = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_mem_step_size(&step));
    EXPECT_EQ(QL_SUCCESS, ql_set_mem_step_size(4096));
    size_t changed = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_mem_step_size(&changed));
    EXPECT_EQ(4096u, changed);
    EXPECT_EQ(QL_SUCCESS, ql_set_mem_step_size(step));

    const std::string longText(256, 'x');
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_mem_info(longText.c_str(), -1));
    EXPECT_NE(std::string::npos, lastError().find("Expected: strlen(msg) < 256"));
    int count = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_count(&count));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_mem_info(nullptr, count));
}

namespace {

constexpr size_t kMiB = size_t(1) << 20;

// A child process whose cache is bounded at bound bytes (setting, when not
// null, is the value of QL_MAX_CACHED_MB): 24 device buffers of about an
// eighth of the bound each, of different sizes and never written, go back
// to the cache one after another. What the cache keeps stays within the
// bound after every release, and the buffer just released is kept.
[[noreturn]] void releaseBuffersOfDifferentSizes(const char *setting, size_t bound) {
    if (setting) setenv("QL_MAX_CACHED_MB", setting, 1);
    for (int i = 0; i < 24; i++) {
        const dim_t bytes = static_cast<dim_t>(bound / 8 + size_t(i) * 4096);
        void *ptr = nullptr;
        qltest::childCheck(ql_alloc_device(&ptr, bytes) == QL_SUCCESS, 1, "ql_alloc_device");
        memtest::giveBack(ptr);
        const qltest::Usage u = qltest::usage();
        const size_t cached = u.allocBytes - u.lockBytes;
        qltest::childCheck(
            cached <= bound, 2,
            std::to_string(cached) + " bytes cached after release " + std::to_string(i));
        qltest::childCheck(cached >= size_t(bytes), 3, "the buffer just released went");
    }
    std::exit(0);
}

TEST(Memory, FreedBuffersKeepAtMostTheCacheBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *setting;
        size_t bound;
    } cases[] = {{nullptr, common::defaultCacheBound()}, {"16", 16 * kMiB}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        EXPECT_EXIT(releaseBuffersOfDifferentSizes(c.setting, c.bound),
                    ::testing::ExitedWithCode(0), "");
    }
}

// A child process that holds arrays of different sizes made from host data
// (about 40 MiB, within the cache's bound), releases them and collects: the
// process's resident memory falls by at least half of what they held.
[[noreturn]] void collectReleasedArrays() {
    std::vector<float> host((kMiB + 24 * 64 * 1024) / sizeof(float), 1.0f);
    std::vector<ql_array> arrays;
    size_t held = 0;
    for (int i = 0; i < 24; i++) {
        const dim_t n = static_cast<dim_t>((kMiB + size_t(i) * 64 * 1024) / sizeof(float));
        ql_array a = nullptr;
        qltest::childCheck(ql_create_array(&a, host.data(), 1, &n, f32) == QL_SUCCESS, 1,
                           "ql_create_array");
        arrays.push_back(a);
        held += size_t(n) * sizeof(float);
    }
    qltest::childCheck(ql_sync(-1) == QL_SUCCESS, 2, "ql_sync");
    const size_t holding = qltest::residentBytes();
    for (ql_array a : arrays) qltest::childCheck(ql_release_array(a) == QL_SUCCESS, 3, "release");
    qltest::childCheck(ql_device_gc() == QL_SUCCESS, 4, "ql_device_gc");
    const size_t collected = qltest::residentBytes();
    qltest::childCheck(holding > collected && holding - collected >= held / 2, 5,
                       std::to_string(holding) + " bytes resident holding " + std::to_string(held) +
                           " bytes of arrays, " + std::to_string(collected) +
                           " after ql_device_gc");
    std::exit(0);
}

TEST(Memory, CollectionGivesTheHostMemoryBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(collectReleasedArrays(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// A 1-D f32 array of the first n elements of host, in a child process whose
// check `number` ends it if the upload fails.
ql_array childUpload(const std::vector<float> &host, dim_t n, int number) {
    ql_array a = nullptr;
    qltest::childCheck(ql_create_array(&a, host.data(), 1, &n, f32) == QL_SUCCESS, number,
                       "ql_create_array");
    return a;
}

// One pass of a loop over arrays of n elements: an upload and `results`
// products of it, evaluated, then all released.
void childPass(const std::vector<float> &host, dim_t n, int results) {
    ql_array a = childUpload(host, n, 10);
    std::vector<ql_array> made;
    for (int i = 1; i <= results; i++) {
        ql_array k = nullptr, r = nullptr;
        qltest::childCheck(ql_constant(&k, i, 1, &n, f32) == QL_SUCCESS, 11, "ql_constant");
        qltest::childCheck(ql_mul(&r, a, k, false) == QL_SUCCESS && ql_eval(r) == QL_SUCCESS, 12,
                           "ql_mul");
        qltest::childCheck(ql_release_array(k) == QL_SUCCESS, 13, "release");
        made.push_back(r);
    }
    qltest::childCheck(ql_sync(-1) == QL_SUCCESS, 14, "ql_sync");
    made.push_back(a);
    for (ql_array h : made) qltest::childCheck(ql_release_array(h) == QL_SUCCESS, 15, "release");
}

// A child process (setting, when not null, is QL_MAX_CACHED_MB) that makes
// and releases 70 arrays of 3 MiB, then runs 30 passes of a loop over 8
// arrays of 8 MiB. Past its first passes the loop levels off: its resident
// memory grows by less than one pass's buffers from pass 5 to pass 30, and
// the freed buffers stay within the bound.
[[noreturn]] void loopAfterASizeChange(const char *setting, size_t bound) {
    if (setting) setenv("QL_MAX_CACHED_MB", setting, 1);
    const dim_t small = 3 * kMiB / sizeof(float), large = 8 * kMiB / sizeof(float);
    const std::vector<float> host(large, 0.5f);
    std::vector<ql_array> earlier;
    for (int i = 0; i < 70; i++) earlier.push_back(childUpload(host, small, 1));
    qltest::childCheck(ql_sync(-1) == QL_SUCCESS, 2, "ql_sync");
    for (ql_array a : earlier) qltest::childCheck(ql_release_array(a) == QL_SUCCESS, 3, "release");
    size_t atPass5 = 0;
    for (int pass = 1; pass <= 30; pass++) {
        childPass(host, large, 7);
        const qltest::Usage u = qltest::usage();
        qltest::childCheck(u.allocBytes - u.lockBytes <= bound, 4,
                           std::to_string(u.allocBytes - u.lockBytes) + " bytes cached");
        if (pass == 5) atPass5 = qltest::residentBytes();
    }
    const size_t atPass30 = qltest::residentBytes();
    qltest::childCheck(atPass30 < atPass5 + 64 * kMiB, 5,
                       std::to_string(atPass5) + " bytes resident after pass 5, " +
                           std::to_string(atPass30) + " after pass 30");
    std::exit(0);
}

TEST(Memory, ALoopLevelsOffAfterItsSizesChange) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *setting;
        size_t bound;
    } cases[] = {{nullptr, common::defaultCacheBound()}, {"256", 256 * kMiB}, {"0", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        EXPECT_EXIT(loopAfterASizeChange(c.setting, c.bound), ::testing::ExitedWithCode(0), "");
    }
}

// A child process that makes 60 arrays of 1.5 MB, each followed by an array
// of 4 KB that stays, releases the 60 and collects: the host memory the 60
// held goes back to the system although the kept arrays lie between them.
// An array of 16 MiB made, released and collected first raises the C
// library's mmap threshold past 1.5 MB, as in any program that freed a
// large block, so that the arrays come from the heap.
[[noreturn]] void collectBetweenKeptArrays() {
    const dim_t large = 1536 * 1024 / sizeof(float), small = 1024;
    const std::vector<float> host(16 * kMiB / sizeof(float), 1.0f);
    ql_array first = childUpload(host, dim_t(host.size()), 8);
    qltest::childCheck(ql_release_array(first) == QL_SUCCESS && ql_device_gc() == QL_SUCCESS, 9,
                       "release and collect the first array");
    std::vector<ql_array> released, kept;
    for (int i = 0; i < 60; i++) {
        released.push_back(childUpload(host, large, 1));
        kept.push_back(childUpload(host, small, 2));
    }
    qltest::childCheck(ql_sync(-1) == QL_SUCCESS, 3, "ql_sync");
    const size_t holding = qltest::residentBytes();
    for (ql_array a : released) qltest::childCheck(ql_release_array(a) == QL_SUCCESS, 4, "release");
    qltest::childCheck(ql_device_gc() == QL_SUCCESS, 5, "ql_device_gc");
    const size_t collected = qltest::residentBytes();
    const size_t held = 60 * size_t(large) * sizeof(float);
    qltest::childCheck(holding > collected && holding - collected >= held * 3 / 4, 6,
                       std::to_string(holding) + " bytes resident holding the arrays, " +
                           std::to_string(collected) + " after ql_device_gc");
    for (ql_array a : kept) qltest::childCheck(ql_release_array(a) == QL_SUCCESS, 7, "release");
    std::exit(0);
}

TEST(Memory, CollectionGivesBackMemoryBetweenKeptArrays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(collectBetweenKeptArrays(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
