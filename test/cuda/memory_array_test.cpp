// The memory entry points that take arrays, over simulated CUDA devices: the
// device check, and memory the device pool never handed out (freed at once by
// ql_free_device, never by an unlock).
#if __has_include(<cudahost/control.hpp>)

#include "api/api_test_util.hpp"
#include "device_fixture.hpp"

#include <cudahost/control.hpp>

#include <ql/array.h>
#include <ql/device.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class MemoryArrays : public devtest::TwoDeviceMachine {
  protected:
    // Memory of the active device from the runtime itself, not from the pool.
    void *foreignMemory(size_t bytes) {
        void *ptr = nullptr;
        EXPECT_EQ(cudaSuccess, cudaMalloc(&ptr, bytes));
        return ptr;
    }

    // The array adopts the memory: its release gives up the array's hold, so a caller frees ptr
    // itself only if it has a hold of its own, by a lock or by ql_alloc_device.
    ql_array floatsOver(void *ptr, dim_t n) {
        ql_array arr = nullptr;
        EXPECT_EQ(QL_SUCCESS, ql_device_array(&arr, ptr, 1, &n, f32));
        return arr;
    }

    // n must cover the whole array, since the copy writes every element of arr into out.
    std::vector<float> readBack(ql_array arr, size_t n) {
        std::vector<float> out(n);
        EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(out.data(), arr));
        return out;
    }
};

}  // namespace

TEST_F(MemoryArrays, EntryPointsRefuseAnArrayOfAnotherDevice) {
    const float values[4] = {1, 2, 3, 4};
    const dim_t n = 4;
    ql_array arr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&arr, values, 1, &n, f32));
    // The array was created on device 0; from here device 1 is active, which makes it an array of
    // another device.
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));

    // The pointer starts as its own address, a value that is not null and that no allocation
    // returns, so a refused call that wrote to its output would be noticed.
    void *ptr = &ptr;
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_get_device_ptr(&ptr, arr));
    EXPECT_EQ(&ptr, ptr);
    const std::vector<std::pair<const char *, std::function<ql_err(ql_array)>>> calls = {
        {"ql_lock_array", ql_lock_array},
        {"ql_unlock_array", ql_unlock_array},
        {"ql_lock_device_ptr", ql_lock_device_ptr},
        {"ql_unlock_device_ptr", ql_unlock_device_ptr},
    };
    for (const auto &call : calls) {
        EXPECT_EQ(QL_ERR_WRONG_DEVICE, call.second(arr)) << call.first;
        EXPECT_NE(std::string::npos,
                  devtest::lastError().find("Input Array not created on current device"))
            << call.first;
    }

    // Back on its own device the same array is accepted. The pointer handed out holds a user lock,
    // so the buffer outlives the release and needs its own ql_free_device.
    ASSERT_EQ(QL_SUCCESS, ql_set_device(0));
    EXPECT_EQ(QL_SUCCESS, ql_get_device_ptr(&ptr, arr));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
}

TEST_F(MemoryArrays, DeviceArrayBelongsToTheActiveDevice) {
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    void *ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&ptr, 4096));
    // 4096 bytes are exactly 1024 floats. From here the buffer has two holders, the array and the
    // user, and each lets go separately below.
    ql_array arr = floatsOver(ptr, 1024);
    int device = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_id(&device, arr));
    EXPECT_EQ(1, device);
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(0u, devtest::usage().lockBuffers);
    EXPECT_EQ(1u, devtest::usage().allocBuffers);  // in device 1's cache
    ASSERT_EQ(QL_SUCCESS, ql_set_device(0));
    // The statistics cover the active device alone, so the buffer cached on device 1 does not
    // appear here.
    EXPECT_EQ(0u, devtest::usage().allocBuffers);
}

TEST_F(MemoryArrays, FreeOfMemoryThePoolNeverHandedOutFreesItAtOnce) {
    void *ptr = foreignMemory(4096);
    ASSERT_EQ(4096u, cudahost::deviceMemoryInUse(0));
    // The pool has no record of this pointer, so there is no cache to return it to and the memory
    // goes straight back to the runtime.
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(0u, cudahost::deviceMemoryInUse(0));
    EXPECT_EQ(0u, cudahost::liveAllocations());
}

TEST_F(MemoryArrays, UnlockNeverFreesMemoryAnArrayUses) {
    void *ptr = foreignMemory(4096);
    ql_array arr = floatsOver(ptr, 1024);
    const std::vector<float> values(1024, 3.0f);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(arr, values.data(), 4096, qlHost));

    // An unlock of memory unknown to the pool must not be treated as a free, because the array
    // still reads from it. The values read back afterwards show that the contents survived too.
    EXPECT_EQ(QL_SUCCESS, ql_unlock_array(arr));
    EXPECT_EQ(QL_SUCCESS, ql_unlock_device_ptr(arr));
    EXPECT_EQ(4096u, cudahost::deviceMemoryInUse(0));
    EXPECT_EQ(values, readBack(arr, 1024));

    // Its last holder frees it, once.
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(0u, cudahost::liveAllocations());
}

TEST_F(MemoryArrays, LockedForeignMemoryOutlivesItsArrayUntilTheUserFreesIt) {
    void *ptr = foreignMemory(2048);
    ql_array arr = floatsOver(ptr, 512);
    // The lock makes the user a second holder of memory the pool did not allocate. The release
    // then drops only the array's hold, and all 2048 bytes stay until ql_free_device.
    ASSERT_EQ(QL_SUCCESS, ql_lock_array(arr));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(2048u, cudahost::deviceMemoryInUse(0));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(0u, cudahost::liveAllocations());
    EXPECT_EQ(0u, devtest::usage().allocBuffers);  // never counted by the pool
}

TEST_F(MemoryArrays, RepeatedFreeOfACachedBufferKeepsItCached) {
    void *ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&ptr, 1024));
    // The release ends the array's hold while the user's lock from ql_alloc_device remains, so the
    // first free below is what moves the buffer into the cache.
    EXPECT_EQ(QL_SUCCESS, ql_release_array(floatsOver(ptr, 256)));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    // The buffer is now unlocked but still known to the pool. Were it taken for foreign memory,
    // the runtime would free it while the cache could still hand it out.
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(1024u, cudahost::deviceMemoryInUse(0));
    EXPECT_EQ(1u, devtest::usage().allocBuffers);
    EXPECT_EQ(QL_SUCCESS, ql_device_gc());
    EXPECT_EQ(0u, cudahost::liveAllocations());
}

TEST_F(MemoryArrays, DevicePointerOfAViewIsACompactCopy) {
    std::vector<float> values(20);
    // Each element holds its own linear index, so the values read later tell which elements were
    // copied.
    for (size_t i = 0; i < values.size(); i++) values[i] = static_cast<float>(i);
    const dim_t dims[] = {5, 4};
    ql_array parent = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&parent, values.data(), 2, dims, f32));
    // Offset 6, 3 x 2, strides {1, 5}.
    ql_array view = apitest::viewOf<float>(parent, {{1, 3, 1}, {1, 2, 1}}).release();

    void *ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_ptr(&ptr, view));
    std::vector<float> device(6);
    ASSERT_EQ(cudaSuccess,
              cudaMemcpy(device.data(), ptr, 6 * sizeof(float), cudaMemcpyDeviceToHost));
    // The view starts at 1 + 1 x 5 = 6 and takes three elements from each of two columns, 6 to 8
    // and 11 to 13. The parent's elements 9 and 10 lie between them and are left out, so the copy
    // has no gaps.
    EXPECT_EQ((std::vector<float>{6, 7, 8, 11, 12, 13}), device);
    EXPECT_EQ(QL_SUCCESS, ql_release_array(view));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(parent));
    // The copy is separate from both arrays, so it is still locked after their release and is
    // freed on its own.
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(0u, devtest::usage().lockBuffers);
}

#endif
