// ql_get_device_ptr: the pointer belongs to the array alone (a shared buffer,
// a view or a pending expression is made into a compact buffer of its own
// first) and stays user-locked after the array goes.
#include "memory_test_util.hpp"

using namespace apitest;
using namespace memtest;

TEST(DevicePointer, ExclusiveArrayKeepsItsBufferLockedForTheUser) {
    const std::vector<float> values = sequence<float>(1000);
    Handle arr = hostArray(values, {1000});
    void *raw = rawPointer(arr);
    // Taken while the array already holds its buffer, so an equal count later rules out both a
    // second allocation and an early release.
    const Usage before = usage();

    void *ptr = devicePointer(arr);
    EXPECT_EQ(raw, ptr);  // nothing shares it: no copy
    EXPECT_EQ(ptr, devicePointer(arr));
    EXPECT_EQ(before, usage());

    arr.reset();
    EXPECT_EQ(before, usage());  // the user lock keeps it in use
    // One free is enough although the pointer was fetched twice: user locks do not add up. With
    // the array gone this was the last hold, so the locked count drops by one while the allocated
    // count stays, the buffer being kept for reuse.
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    const Usage after = usage();
    EXPECT_EQ(before.lockBuffers - 1, after.lockBuffers);
    EXPECT_EQ(before.allocBuffers, after.allocBuffers);
}

TEST(DevicePointer, SharedBufferIsCopiedFirst) {
    const std::vector<float> values = sequence<float>(12);
    Handle a = hostArray(values, {3, 4});
    Handle b;
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(b.out(), a));
    ASSERT_EQ(2, refCount(a));

    void *ptr = devicePointer(a);
    // The array asked for its pointer is the one that moves to a new buffer; b keeps the old one,
    // so the count of 2 splits into 1 and 1.
    EXPECT_NE(rawPointer(b), ptr);
    EXPECT_EQ(ptr, rawPointer(a));
    EXPECT_EQ(1, refCount(a));
    EXPECT_EQ(1, refCount(b));
    EXPECT_EQ(values, readBack<float>(a));

    // Writes through a no longer reach b.
    const std::vector<float> fresh = sequence<float>(12, 5);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(a, fresh.data(), 12 * sizeof(float), qlHost));
    EXPECT_EQ(fresh, readBack<float>(a));
    EXPECT_EQ(values, readBack<float>(b));
    EXPECT_EQ(ptr, devicePointer(a));  // now its own: no second copy
    // Without this the user lock would outlive the handle and the buffer would stay in use after
    // the test.
    EXPECT_EQ(QL_SUCCESS, ql_unlock_array(a));
}

TEST(DevicePointer, ViewIsPackedIntoACompactBuffer) {
    const std::vector<int> values = sequence<int>(12);
    Handle parent = hostArray(values, {4, 3});
    void *parentBuffer = rawPointer(parent);
    // Rows 1 and 2 of columns 0 and 2: offset 1, strides {1, 8}.
    Handle view = viewOf<int>(parent, {{1, 2, 1}, {0, 2, 2}});

    void *ptr = devicePointer(view);
    EXPECT_NE(parentBuffer, ptr);
    EXPECT_EQ(ptr, rawPointer(view));
    dim_t offset = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_offset(&offset, view));
    EXPECT_EQ(0, offset);
    // Strides of a packed 2 x 2 array, each the product of the extents before it: 1, 2, 2 * 2 = 4,
    // 4 * 1 = 4.
    EXPECT_EQ((std::vector<dim_t>{1, 2, 4, 4}), stridesOf(view));
    // Picks host elements 1, 2, 9 and 10: offset 1, a row step of 1 and a column step of 2 * 4 =
    // 8.
    EXPECT_EQ(gather(values, 1, {2, 2}, {1, 8}), readBack<int>(view));
    bool owner = false;
    ASSERT_EQ(QL_SUCCESS, ql_is_owner(&owner, view));
    EXPECT_TRUE(owner);

    EXPECT_EQ(parentBuffer, rawPointer(parent));
    EXPECT_EQ(values, readBack<int>(parent));
    EXPECT_EQ(QL_SUCCESS, ql_unlock_array(view));
}

TEST(DevicePointer, PendingArrayIsEvaluatedFirst) {
    Handle pending = pendingConstant<double>({3, 2}, 2.5);
    // Were it evaluated already, the check after the call would prove nothing.
    ASSERT_FALSE(isEvaluated<double>(pending));
    void *ptr = devicePointer(pending);
    EXPECT_NE(nullptr, ptr);
    EXPECT_TRUE(isEvaluated<double>(pending));
    EXPECT_EQ(ptr, rawPointer(pending));
    EXPECT_EQ(std::vector<double>(6, 2.5), readBack<double>(pending));
    EXPECT_EQ(QL_SUCCESS, ql_unlock_array(pending));
}

TEST(DevicePointer, EmptyArrayHasNoPointer) {
    Handle empty(makeHandle<float>(detail::emptyArray<float>(ql::dim4(0, 1, 1, 1))));
    ASSERT_EQ(0, elementsOf(empty));
    const Usage before = usage();
    // A non-null start value, so the null found below must have been written by the call.
    void *ptr = &ptr;
    EXPECT_EQ(QL_SUCCESS, ql_get_device_ptr(&ptr, empty));
    EXPECT_EQ(nullptr, ptr);
    EXPECT_EQ(QL_SUCCESS, ql_lock_array(empty));
    EXPECT_EQ(QL_SUCCESS, ql_unlock_array(empty));
    EXPECT_EQ(before, usage());
}

TEST(DevicePointer, NullHandleIsRefused) {
    void *ptr = &ptr;
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_get_device_ptr(&ptr, nullptr));
    // The start value survives: a refused call leaves the output alone, unlike the empty array's,
    // which is set to null.
    EXPECT_EQ(&ptr, ptr);
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_lock_array(nullptr));
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_unlock_device_ptr(nullptr));
}
