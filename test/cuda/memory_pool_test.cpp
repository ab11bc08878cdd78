// The device and pinned pools of the CUDA backend: typed allocation, the
// cache, limits, the native calls' failures and the final collection.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"
#include "memory.hpp"

#include <ql/memory.h>

#include <gtest/gtest.h>

using devtest::device;
using devtest::GiB;
using devtest::MiB;
using devtest::usage;
using devtest::Usage;

class MemoryPool : public devtest::TwoDeviceMachine {};

TEST_F(MemoryPool, TypedAllocationRoundsToTheStep) {
    double2 *c = cuda::allocDeviceMemory<double2>(10);  // 160 bytes
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1024u, usage().lockBytes);
    EXPECT_EQ(1024u, cudahost::deviceMemoryInUse(0));
    EXPECT_EQ(nullptr, cuda::allocDeviceMemory<float>(0));
    cuda::freeDeviceMemory<float>(nullptr);
    cuda::freeDeviceMemory(c);
    const Usage u = usage();
    EXPECT_EQ(1024u, u.allocBytes);
    EXPECT_EQ(0u, u.lockBytes);
}

TEST_F(MemoryPool, CacheReuseAndGarbageCollection) {
    int *a = cuda::allocDeviceMemory<int>(100);
    cuda::freeDeviceMemory(a);
    // The same rounded size comes back from the cache.
    EXPECT_EQ(static_cast<void *>(a), static_cast<void *>(cuda::allocDeviceMemory<char>(1000)));
    cuda::freeDeviceMemory(reinterpret_cast<char *>(a));
    EXPECT_EQ(1u, cudahost::liveAllocations());

    cuda::collectGarbage();
    const Usage u = usage();
    EXPECT_EQ(0u, u.allocBytes);
    EXPECT_EQ(0u, u.allocBuffers);
    EXPECT_EQ(0u, cudahost::liveAllocations());
}

TEST_F(MemoryPool, CachesArePerDevice) {
    float *onFirst = cuda::allocDeviceMemory<float>(256);
    cuda::freeDeviceMemory(onFirst);
    ASSERT_EQ(0, cuda::setDevice(1));
    EXPECT_EQ(0u, usage().allocBytes);
    float *onSecond = cuda::allocDeviceMemory<float>(256);
    EXPECT_NE(onFirst, onSecond);
    EXPECT_EQ(1024u, cudahost::deviceMemoryInUse(1));
    // A buffer released while another device is active returns to its own cache.
    cuda::setDevice(0);
    cuda::freeDeviceMemory(onSecond);
    EXPECT_EQ(1024u, usage().allocBytes);
    cuda::setDevice(1);
    EXPECT_EQ(1024u, usage().allocBytes);
    EXPECT_EQ(0u, usage().lockBytes);
}

TEST_F(MemoryPool, UserLockKeepsABufferOutOfTheCache) {
    float *p = cuda::allocDeviceMemory<float>(16);
    cuda::lockDevicePtr(p);
    cuda::lockDevicePtr(p);  // a flag, not a count
    cuda::freeDeviceMemory(p);
    EXPECT_EQ(1u, usage().lockBuffers);
    cuda::unlockDevicePtr(p);
    EXPECT_EQ(0u, usage().lockBuffers);
    EXPECT_EQ(1u, usage().allocBuffers);
}

TEST_F(MemoryPool, ForeignMemoryIsFreedAtOnce) {
    void *foreign = nullptr;
    ASSERT_EQ(cudaSuccess, cudaMalloc(&foreign, 4096));
    EXPECT_EQ(1u, cudahost::liveAllocations());
    cuda::freeDeviceMemory(static_cast<char *>(foreign));
    EXPECT_EQ(0u, cudahost::liveAllocations());
    EXPECT_EQ(0u, usage().allocBuffers);
}

TEST_F(MemoryPool, ExhaustionEmptiesTheCacheAndRetries) {
    devtest::useDevices({device("Small", 4 * MiB)});
    char *big = cuda::allocDeviceMemory<char>(3 * MiB);
    cuda::freeDeviceMemory(big);  // cached; only 1 MiB left on the device
    char *other = cuda::allocDeviceMemory<char>(2 * MiB);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(2 * MiB, usage().allocBytes);
    cuda::freeDeviceMemory(other);

    // Too large even with an empty cache.
    try {
        cuda::allocDeviceMemory<char>(8 * MiB);
        FAIL() << "expected an allocation failure";
    } catch (const common::QlError &err) {
        EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, err.errorCode());
        EXPECT_EQ(0u, std::string(err.what()).find("CUDA Error (2): "));
    }
}

TEST_F(MemoryPool, FreeFailures) {
    // The runtime shutting down (as at process exit) is no failure.
    cuda::freeDeviceMemory(cuda::allocDeviceMemory<char>(10));
    cudahost::failNext(cudahost::Fault::Call, cudaErrorCudartUnloading);
    EXPECT_EQ(QL_SUCCESS, ql_device_gc());
    // Any other status is.
    cuda::freeDeviceMemory(cuda::allocDeviceMemory<char>(5000));
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidDevicePointer);
    EXPECT_EQ(QL_ERR_INTERNAL, ql_device_gc());
    EXPECT_NE(std::string::npos, devtest::lastError().find("CUDA Error (17)"));
}

TEST_F(MemoryPool, ByteLimitsFollowTheMemorySizes) {
    devtest::useDevices({device("Large", 16 * GiB)});
    EXPECT_EQ(15 * GiB, cuda::maxByteCount());
    EXPECT_EQ(1000u, cuda::maxBufferCount());
    EXPECT_FALSE(cuda::checkMemoryLimit());
}

TEST_F(MemoryPool, ExitFreesTheCachesOfEveryDevice) {
    cuda::freeDeviceMemory(cuda::allocDeviceMemory<float>(100));
    cuda::setDevice(1);
    cuda::freeDeviceMemory(cuda::allocDeviceMemory<float>(100));
    cuda::setDevice(0);
    float *held = cuda::allocDeviceMemory<float>(1000);
    EXPECT_EQ(3u, cudahost::liveAllocations());

    cuda::testing::resetMemoryPools();  // what process exit does
    // Only the buffer still in use survives; the last device stays active.
    EXPECT_EQ(1u, cudahost::liveAllocations());
    EXPECT_EQ(0u, cudahost::deviceMemoryInUse(1));
    EXPECT_EQ(1, cuda::activeDeviceIndex());
    cudaFree(held);
}

TEST_F(MemoryPool, PinnedSlotIsSharedByAllDevices) {
    char *first = cuda::allocPinned<char>(100);
    ASSERT_NE(nullptr, first);
    cuda::freePinned(first);
    cuda::setDevice(1);
    EXPECT_EQ(first, cuda::allocPinned<char>(1000));
    cuda::setDevice(0);
    cuda::freePinned(first);
    EXPECT_EQ(first, cuda::allocPinned<char>(1024));
    cuda::freePinned(first);
    EXPECT_EQ(nullptr, cuda::allocPinned<double>(0));
    // Pinned buffers are not device memory.
    EXPECT_EQ(0u, usage().allocBytes);
}

// In the guarded mode each buffer lies inside an allocation of its bytes and
// both guards, and a device store past its end is found at its free.
TEST_F(MemoryPool, GuardedModeFramesEveryBufferAndChecksItAtTheFree) {
    setEnv("QL_MEM_GUARD", "1");
    devtest::useDevices({device("A", GiB)});
    char *p = cuda::allocDeviceMemory<char>(100);
    EXPECT_EQ(100u, usage().lockBytes);
    EXPECT_EQ(256u + 100u + 1024u, cudahost::deviceMemoryInUse(0));
    EXPECT_EQ(cudaSuccess, cudaMemset(p, 0, 100));
    cuda::freeDeviceMemory(p);
    EXPECT_EQ(0u, cudahost::deviceMemoryInUse(0));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            char *q = cuda::allocDeviceMemory<char>(100);
            cudaMemset(q + 100, 0, 1);
            cuda::freeDeviceMemory(q);
        },
        "Quelor memory guard: the buffer of 100 bytes at .* 1 of the 1024 guard bytes after its "
        "end changed, at offsets 100 to 100");
}

#endif
