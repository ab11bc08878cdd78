// The memory entry points that take arrays, on OpenCL: callers trade in
// cl_mem handles, and a caller's own cl_mem is released exactly once whether
// it goes to ql_free_device alone or through an array that adopted it.
#include "opencl_test_util.hpp"

#include <memory.hpp>
#include <platform.hpp>

#include <ql/array.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

size_t lockedBuffers() {
    size_t n = 0;
    EXPECT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &n));
    return n;
}

// A cl_mem of the caller's own with a second reference that the test keeps,
// so the count shows what the library released. Its address is none the
// library destroyed lately: the implementation may give a new buffer such an
// address, which ql_free_device refuses (see its comment in ql/memory.h).
cl_mem watchedBuffer(size_t bytes) {
    std::vector<cl_mem> passedOver;
    cl_mem mem = nullptr;
    for (;;) {
        cl_int status = 0;
        mem = clCreateBuffer(opencl::activeContext()(), CL_MEM_READ_WRITE, bytes, nullptr, &status);
        EXPECT_EQ(CL_SUCCESS, status);
        if (status != CL_SUCCESS || !opencl::isFreedHandle(mem)) break;
        passedOver.push_back(mem);  // kept until the loop ends, so its address is not given again
    }
    for (cl_mem other : passedOver) clReleaseMemObject(other);
    clRetainMemObject(mem);
    return mem;
}

ql_array floatsOver(cl_mem mem, dim_t n) {
    ql_array arr = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_device_array(&arr, mem, 1, &n, f32));
    return arr;
}

}  // namespace

TEST(OpenCLMemoryArrays, DevicePointerIsTheArraysClMem) {
    const std::vector<float> values(256, 1.5f);
    const dim_t n = 256;
    ql_array arr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&arr, values.data(), 1, &n, f32));
    void *ptr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_ptr(&ptr, arr));
    auto mem = static_cast<cl_mem>(ptr);
    size_t size = 0;
    ASSERT_EQ(CL_SUCCESS, clGetMemObjectInfo(mem, CL_MEM_SIZE, sizeof(size), &size, nullptr));
    EXPECT_EQ(1024u, size);  // a real cl_mem of the pool's rounded buffer
    std::vector<float> device(256);
    ASSERT_EQ(CL_SUCCESS, clEnqueueReadBuffer(opencl::activeQueue()(), mem, CL_TRUE, 0, 1024,
                                              device.data(), 0, nullptr, nullptr));
    EXPECT_EQ(values, device);

    const size_t used = lockedBuffers();
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(used, lockedBuffers());
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(used - 1, lockedBuffers());
}

TEST(OpenCLMemoryArrays, CallersClMemGivenToFreeIsReleasedOnce) {
    cl_mem mem = watchedBuffer(256);
    ASSERT_EQ(2u, ocltest::settledReferenceCount(mem, 2u));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(mem));
    EXPECT_EQ(1u, ocltest::settledReferenceCount(mem, 1u));
    EXPECT_EQ(nullptr, opencl::bufferOfHandle(mem));
    clReleaseMemObject(mem);
}

TEST(OpenCLMemoryArrays, AdoptedClMemIsReleasedOnceByItsArray) {
    cl_mem mem = watchedBuffer(4096);
    ql_array arr = floatsOver(mem, 1024);
    const std::vector<float> values(1024, -2.0f);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(arr, values.data(), 4096, qlHost));

    // Neither an unlock nor the user's free takes the array's reference.
    EXPECT_EQ(QL_SUCCESS, ql_unlock_array(arr));
    EXPECT_EQ(QL_SUCCESS, ql_unlock_device_ptr(arr));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(mem));
    EXPECT_EQ(2u, ocltest::settledReferenceCount(mem, 2u));
    std::vector<float> back(1024);
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(back.data(), arr));
    EXPECT_EQ(values, back);

    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(1u, ocltest::settledReferenceCount(mem, 1u));
    clReleaseMemObject(mem);
}

TEST(OpenCLMemoryArrays, LockedAdoptedClMemOutlivesItsArrayUntilTheUserFreesIt) {
    cl_mem mem = watchedBuffer(1024);
    ql_array arr = floatsOver(mem, 256);
    ASSERT_EQ(QL_SUCCESS, ql_lock_array(arr));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(2u, ocltest::settledReferenceCount(mem, 2u));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(mem));
    EXPECT_EQ(1u, ocltest::settledReferenceCount(mem, 1u));
    EXPECT_EQ(nullptr, opencl::bufferOfHandle(mem));
    clReleaseMemObject(mem);
}
