// Helpers of the memory entry point tests of the interface suite: the device
// cache's figures and device allocations that the tests give back.
#pragma once

#include "api_test_util.hpp"
#include "common/entry_util.hpp"

namespace memtest {

using qltest::Usage;
using qltest::usage;

inline void *allocDevice(dim_t bytes) {
    void *ptr = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_alloc_device(&ptr, bytes));
    EXPECT_NE(nullptr, ptr);
    return ptr;
}

// A 1-D f32 array over ptr (memory of the active device), taken over.
inline apitest::Handle floatsOver(void *ptr, dim_t n) {
    apitest::Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_device_array(h.out(), ptr, 1, &n, f32));
    return h;
}

// Gives a ql_alloc_device buffer back to the cache: an array adopts it and
// lets it go, and the user lock is cleared.
inline void giveBack(void *ptr) {
    floatsOver(ptr, 1).reset();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
}

inline void *rawPointer(ql_array arr) {
    void *ptr = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_get_raw_ptr(&ptr, arr));
    return ptr;
}

inline void *devicePointer(ql_array arr) {
    void *ptr = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_get_device_ptr(&ptr, arr));
    return ptr;
}

}  // namespace memtest
