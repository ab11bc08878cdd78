// Handles of every element type: round trips, copies, shared buffers, writes
// from host and device memory, views and pending arrays.
#include "api_test_util.hpp"

#include <climits>

using namespace apitest;

// Runs every test body below once for each type in AllHostTypes, so one body has to hold for real,
// complex and integer elements alike. A test builds arrays from host vectors, acts on them through
// the C calls, and compares what readBack returns with a vector worked out on the host. Reference
// counts and the owner flag are read along the way, because equal values alone can't show whether
// two handles share a buffer. The fixture holds no state, so the tests don't depend on each other
// or on their order.
template <typename T>
class ArrayHandle : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayHandle, AllHostTypes);

TYPED_TEST(ArrayHandle, CreateDescribesAndReadsBack) {
    using T = TypeParam;
    const std::vector<T> values = sequence<T>(24);
    Handle a = hostArray(values, {3, 4, 2});

    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, a));
    EXPECT_EQ(dtypeOf<T>(), type);
    EXPECT_EQ((std::vector<dim_t>{3, 4, 2, 1}), dimsOf(a));
    // Strides count elements, not bytes, with the first dimension contiguous: 1, then 3, 3 * 4 =
    // 12 and 12 * 2 = 24. The unused fourth dimension still gets a stride.
    EXPECT_EQ((std::vector<dim_t>{1, 3, 12, 24}), stridesOf(a));
    unsigned ndims = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_numdims(&ndims, a));
    EXPECT_EQ(3u, ndims);
    EXPECT_EQ(values, readBack<T>(a));
    EXPECT_EQ(1, refCount(a));
}

TYPED_TEST(ArrayHandle, CreateHandleThenWriteFromHost) {
    using T = TypeParam;
    const dim_t dims[] = {5, 3};
    Handle a;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(a.out(), 2, dims, dtypeOf<T>()));
    const std::vector<T> values = sequence<T>(15, 1);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(a, values.data(), values.size() * sizeof(T), qlHost));
    EXPECT_EQ(values, readBack<T>(a));

    // A partial write changes only the leading elements.
    const std::vector<T> head = sequence<T>(4, 2);
    // The size is in bytes: 4 * sizeof(T) covers elements 0 to 3 of 15, and elements 4 to 14 must
    // keep the earlier values.
    ASSERT_EQ(QL_SUCCESS, ql_write_array(a, head.data(), head.size() * sizeof(T), qlHost));
    std::vector<T> expected = values;
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(expected, readBack<T>(a));
}

TYPED_TEST(ArrayHandle, CopySharesNothing) {
    using T = TypeParam;
    const std::vector<T> values = sequence<T>(12);
    Handle a = hostArray(values, {4, 3});
    Handle copy;
    ASSERT_EQ(QL_SUCCESS, ql_copy_array(copy.out(), a));
    EXPECT_EQ(1, refCount(copy));
    EXPECT_EQ(1, refCount(a));

    const std::vector<T> other = sequence<T>(12, 3);
    // Writing to the copy and then reading both handles shows the separation in the data as well
    // as in the counts.
    ASSERT_EQ(QL_SUCCESS, ql_write_array(copy, other.data(), other.size() * sizeof(T), qlHost));
    EXPECT_EQ(other, readBack<T>(copy));
    EXPECT_EQ(values, readBack<T>(a));
}

TYPED_TEST(ArrayHandle, RetainSharesTheBufferUntilReleased) {
    using T = TypeParam;
    Handle a = hostArray(sequence<T>(6), {6});
    Handle b;
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(b.out(), a));
    EXPECT_EQ(2, refCount(a));
    EXPECT_EQ(2, refCount(b));

    const std::vector<T> other = sequence<T>(6, 5);
    // The write goes in place although two handles hold the buffer, so b sees the new values. A
    // write that detached a would leave b with the old ones.
    ASSERT_EQ(QL_SUCCESS, ql_write_array(a, other.data(), other.size() * sizeof(T), qlHost));
    EXPECT_EQ(other, readBack<T>(b));

    a.reset();
    EXPECT_EQ(1, refCount(b));
    EXPECT_EQ(other, readBack<T>(b));
}

TYPED_TEST(ArrayHandle, WriteFromDeviceMemory) {
    using T = TypeParam;
    const std::vector<T> source = sequence<T>(8, 4);
    Handle src = hostArray(source, {8});
    void *device = nullptr;
    // The pointer leads into the buffer of src, which has to stay alive until the last write of
    // the loop has read from it.
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&device, src));

    // Source 0 is device memory, and so is every value other than qlHost.
    for (const int location : {0, 2, -1, INT_MAX}) {
        SCOPED_TRACE(location);
        Handle dst;
        const dim_t dims[] = {8};
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(dst.out(), 1, dims, dtypeOf<T>()));
        ASSERT_EQ(QL_SUCCESS, ql_write_array(dst, device, source.size() * sizeof(T),
                                             static_cast<ql_source>(location)));
        EXPECT_EQ(source, readBack<T>(dst));
    }
}

TYPED_TEST(ArrayHandle, ViewsReadCopyAndWriteTheirOwnElements) {
    using T = TypeParam;
    const std::vector<T> values = sequence<T>(80);
    Handle parent = hostArray(values, {10, 8});
    // Rows 2 to 5 of every second column.
    Handle view = viewOf<T>(parent, {{2, 5, 1}, {0, 7, 2}});
    // The view holds a reference to the parent's buffer, hence a count of 2 with no second handle
    // to the parent itself.
    EXPECT_EQ(2, refCount(parent));
    bool owner = true;
    ASSERT_EQ(QL_SUCCESS, ql_is_owner(&owner, view));
    EXPECT_FALSE(owner);
    // Range ends are inclusive: rows 2, 3, 4, 5 and columns 0, 2, 4, 6 give 4 by 4.
    EXPECT_EQ((std::vector<dim_t>{4, 4, 1, 1}), dimsOf(view));

    // The view starts at element 2 of the parent, and one step along its columns skips two parent
    // columns of 10 rows, hence the stride of 20.
    const std::vector<T> expected = gather(values, 2, {4, 4}, {1, 20});
    EXPECT_EQ(expected, readBack<T>(view));

    Handle copy;
    ASSERT_EQ(QL_SUCCESS, ql_copy_array(copy.out(), view));
    EXPECT_EQ(expected, readBack<T>(copy));
    // The copy is packed: its second stride is 4, its own row count, where the view steps by 20.
    EXPECT_EQ((std::vector<dim_t>{1, 4, 16, 16}), stridesOf(copy));
    EXPECT_EQ(1, refCount(copy));

    // A write covers the view's elements alone, not the stretch of the
    // parent's buffer they span.
    const std::vector<T> more = sequence<T>(17, 7);
    // The view has 16 elements but spans 64 of the parent, from index 2 to 2 + 3 + 3 * 20 = 65. So
    // 17 elements would fit the span and must still be refused.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_write_array(view, more.data(), more.size() * sizeof(T), qlHost));

    // A write turns the view into a dense array of its own; the parent keeps
    // its values. Even a write of no bytes does.
    ASSERT_EQ(QL_SUCCESS, ql_write_array(view, nullptr, 0, qlHost));
    ASSERT_EQ(QL_SUCCESS, ql_is_owner(&owner, view));
    EXPECT_TRUE(owner);
    EXPECT_EQ(expected, readBack<T>(view));
    const std::vector<T> other = sequence<T>(16, 7);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(view, other.data(), other.size() * sizeof(T), qlHost));
    EXPECT_EQ(other, readBack<T>(view));
    EXPECT_EQ(values, readBack<T>(parent));
    // The view let go of the parent's buffer when it became dense, which brings the count back
    // from 2 to 1.
    EXPECT_EQ(1, refCount(parent));
}

TYPED_TEST(ArrayHandle, RetainedPendingArraysEvaluateSeparately) {
    using T = TypeParam;
    const T value = valueAt<T>(3);
    Handle a = pendingConstant<T>({3, 2}, value);
    Handle b;
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(b.out(), a));

    // Queries answer without evaluating.
    bool empty = true;
    ASSERT_EQ(QL_SUCCESS, ql_is_empty(&empty, a));
    EXPECT_FALSE(empty);
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), dimsOf(a));
    EXPECT_FALSE(isEvaluated<T>(a));

    EXPECT_EQ(std::vector<T>(6, value), readBack<T>(a));
    EXPECT_TRUE(isEvaluated<T>(a));
    // Unlike a retained array that already has its buffer, a pending one shares none: reading a
    // gives it a buffer of its own, and b stays pending until it is read itself.
    EXPECT_EQ(1, refCount(a));
    EXPECT_FALSE(isEvaluated<T>(b));
    EXPECT_EQ(std::vector<T>(6, value), readBack<T>(b));
    EXPECT_EQ(1, refCount(b));
}
