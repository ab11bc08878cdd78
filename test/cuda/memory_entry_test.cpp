// The memory entry points over the CUDA pools.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"
#include "memory.hpp"

#include <ql/device.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

using devtest::device;
using devtest::GiB;
using devtest::usage;
using devtest::Usage;

class MemoryEntry : public devtest::TwoDeviceMachine {};

TEST_F(MemoryEntry, DeviceAllocationIsLockedTwice) {
    void *none = &none;
    // A request for zero bytes succeeds and overwrites the output with null, unlike a failed
    // request, which leaves it alone.
    EXPECT_EQ(QL_SUCCESS, ql_alloc_device(&none, 0));
    EXPECT_EQ(nullptr, none);

    void *p = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&p, 1));
    ASSERT_NE(nullptr, p);
    Usage u = usage();
    // One byte is rounded up to the step of 1024, and the statistics count the rounded size.
    EXPECT_EQ(1024u, u.allocBytes);
    EXPECT_EQ(1u, u.allocBuffers);
    EXPECT_EQ(1024u, u.lockBytes);
    EXPECT_EQ(1u, u.lockBuffers);

    // The user's free alone leaves the owner lock: the buffer stays in use and
    // is not handed out again.
    EXPECT_EQ(QL_SUCCESS, ql_free_device(p));
    EXPECT_EQ(1u, usage().lockBuffers);
    void *q = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&q, 1));
    EXPECT_NE(p, q);

    // Once its owner (an array that adopted it) lets go as well, it is cached
    // and comes back for the same rounded size.
    cuda::freeDeviceMemory(static_cast<char *>(q));
    // Both buffers still count as locked: p by its owner lock, q by its user lock.
    EXPECT_EQ(2u, usage().lockBuffers);
    EXPECT_EQ(QL_SUCCESS, ql_free_device(q));
    EXPECT_EQ(1u, usage().lockBuffers);
    void *again = nullptr;
    // 1000 bytes round up to 1024 as the single byte did. Only q is in the cache, as p still has
    // its owner lock.
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&again, 1000));
    EXPECT_EQ(q, again);
}

TEST_F(MemoryEntry, PinnedAllocationIsReused) {
    void *p = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_pinned(&p, 300));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(QL_SUCCESS, ql_free_pinned(p));
    void *q = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_pinned(&q, 300));
    EXPECT_EQ(p, q);
    EXPECT_EQ(QL_SUCCESS, ql_free_pinned(q));
    // Pinned buffers are host memory and do not enter the device statistics, even while cached.
    EXPECT_EQ(0u, usage().allocBytes);
}

TEST_F(MemoryEntry, GarbageCollectionEmptiesTheActiveDevice) {
    void *p = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&p, 5000));
    // Both locks have to go before the collection, which frees only unlocked buffers. The 5000
    // bytes are cached as 5 x 1024 = 5120.
    cuda::freeDeviceMemory(static_cast<char *>(p));
    ASSERT_EQ(QL_SUCCESS, ql_free_device(p));
    EXPECT_EQ(5120u, usage().allocBytes);
    EXPECT_EQ(0u, usage().lockBytes);
    EXPECT_EQ(QL_SUCCESS, ql_device_gc());
    EXPECT_EQ(0u, usage().allocBytes);
    EXPECT_EQ(0u, cudahost::deviceMemoryInUse(0));
}

TEST_F(MemoryEntry, NullStatisticsAreSkipped) {
    void *p = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&p, 10));
    size_t lockBuffers = 0;
    // Each output is optional by itself: the three null ones are skipped and the last is still
    // filled in.
    EXPECT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &lockBuffers));
    EXPECT_EQ(1u, lockBuffers);
}

TEST_F(MemoryEntry, StepSize) {
    size_t step = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_mem_step_size(&step));
    EXPECT_EQ(1024u, step);
    // The new step applies to allocations made after it, so the single byte below takes 4096
    // bytes.
    ASSERT_EQ(QL_SUCCESS, ql_set_mem_step_size(4096));
    ASSERT_EQ(QL_SUCCESS, ql_get_mem_step_size(&step));
    EXPECT_EQ(4096u, step);
    void *p = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&p, 1));
    EXPECT_EQ(4096u, usage().lockBytes);
}

TEST_F(MemoryEntry, StepSizeInDebugMode) {
    setEnv("QL_MEM_DEBUG", "1");
    // The devices are set up again after the variable is set. A step of 1 leaves sizes unrounded.
    devtest::useDevices({device("A", GiB)});
    size_t step = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_mem_step_size(&step));
    EXPECT_EQ(1u, step);
}

TEST_F(MemoryEntry, PrintMemInfo) {
    void *p = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&p, 10));

    ::testing::internal::CaptureStdout();
    // A null message leaves just the line break at the start. -1 is accepted in place of a device
    // number, and the table then shows the buffer allocated above, which has both locks.
    EXPECT_EQ(QL_SUCCESS, ql_print_mem_info(nullptr, -1));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ('\n', out[0]);
    EXPECT_NE(std::string::npos,
              out.find("|     POINTER      |    SIZE    |  QL LOCK  | USER LOCK |"));
    EXPECT_NE(std::string::npos, out.find("Yes |       Yes |"));

    // 255 characters is the longest message accepted; the 256 tried below are refused.
    const std::string longest(255, 'm');
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(QL_SUCCESS, ql_print_mem_info(longest.c_str(), 1));
    EXPECT_EQ(0u, ::testing::internal::GetCapturedStdout().find(longest + "\n"));

    const std::string tooLong(256, 'm');
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_mem_info(tooLong.c_str(), 0));
    EXPECT_NE(std::string::npos, devtest::lastError().find("Expected: strlen(msg) < 256\n"));
    // With two devices the valid numbers are 0 and 1, so 2 is the first one past the end, and -2
    // is refused although -1 is not.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_mem_info("x", 2));
    EXPECT_NE(std::string::npos,
              devtest::lastError().find("Expected: device >= 0 && device < getDeviceCount()\n"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_print_mem_info("x", -2));
}

TEST_F(MemoryEntry, AllocationFailures) {
    devtest::useDevices({device("Small", size_t(1) << 20)});
    void *p = &p;
    // Twice the device's whole memory can never fit, and the failed call leaves p as it was.
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, ql_alloc_device(&p, 2 << 20));
    EXPECT_EQ(&p, p);
    // The runtime's text, then the size asked and what the device has free.
    void *held = nullptr;
    // The held 256 KiB leave 1048576 - 262144 = 786432 bytes free, the figure in the message. The
    // buffer is locked, so emptying the cache cannot make room for the full 1 MiB.
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&held, 256 << 10));
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, ql_alloc_device(&p, 1 << 20));
    EXPECT_NE(std::string::npos,
              devtest::lastError().find("CUDA Error (2): out of memory: a device buffer of "
                                        "1048576 bytes was asked for, and the device has 786432 "
                                        "of its 1048576 bytes free\n"))
        << devtest::lastError();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(held));
    EXPECT_EQ(&p, p);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_alloc_device(&p, -1));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_alloc_pinned(&p, -1));

    // A failure for lack of memory is retried once after emptying the cache;
    // an unavailable device is not.
    cudahost::failNext(cudahost::Fault::Allocation, cudaErrorMemoryAllocation);
    EXPECT_EQ(QL_SUCCESS, ql_alloc_device(&p, 64));
    EXPECT_NE(nullptr, p);
    void *q = &q;
    // With the same single fault a retry would succeed, so the error returned here shows that none
    // was made.
    cudahost::failNext(cudahost::Fault::Allocation, cudaErrorDevicesUnavailable);
    EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, ql_alloc_device(&q, 64));
    EXPECT_EQ(&q, q);

    // Host memory that malloc cannot give is a failure, not a null success.
    void *h = &h;
    // The size is positive, so it is not refused as a negative one would be, and the request gets
    // as far as malloc.
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, ql_alloc_host(&h, dim_t(1) << 62));
    EXPECT_EQ(&h, h);
}

TEST_F(MemoryEntry, AllocationNeedsADevice) {
    // With an empty device list the device and pinned allocations both fail and leave p untouched.
    devtest::useDevices({});
    void *p = &p;
    EXPECT_EQ(QL_ERR_UNKNOWN, ql_alloc_device(&p, 16));
    EXPECT_EQ(QL_ERR_UNKNOWN, ql_alloc_pinned(&p, 16));
    EXPECT_EQ(&p, p);
    // Host memory needs none.
    EXPECT_EQ(QL_SUCCESS, ql_alloc_host(&p, 16));
    EXPECT_EQ(QL_SUCCESS, ql_free_host(p));
}

#endif
