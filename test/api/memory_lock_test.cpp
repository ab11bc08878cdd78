// ql_lock_array and ql_unlock_array (and their device-pointer twins): the user
// lock keeps an array's buffer out of the cache after the array goes; it is a
// flag, not a count; and an unlock never frees memory that an array uses.
#include "memory_test_util.hpp"

#include <functional>

using namespace apitest;
using namespace memtest;

namespace {

// Both pairs take an array handle, the device-pointer twins included, so one signature lets each
// test body run unchanged over either pair.
struct LockCall {
    const char *name;
    std::function<ql_err(ql_array)> lock, unlock;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream &operator<<(std::ostream &os, const LockCall &c) { return os << c.name; }

const LockCall kLockCalls[] = {
    {"Array", ql_lock_array, ql_unlock_array},
    {"DevicePtr", ql_lock_device_ptr, ql_unlock_device_ptr},
};

class UserLock : public ::testing::TestWithParam<LockCall> {};

}  // namespace

TEST_P(UserLock, KeepsTheBufferUntilTheUserFreesIt) {
    const LockCall &c = GetParam();
    Handle arr = hostArray(sequence<float>(1000), {1000});
    // The address has to be read while the handle lives, as it is the only way to free the buffer
    // after the reset.
    void *buffer = rawPointer(arr);
    const Usage before = usage();
    ASSERT_EQ(QL_SUCCESS, c.lock(arr));
    // A buffer that an array uses already counts in lockBuffers, so the user lock on top of it
    // moves no figure.
    EXPECT_EQ(before, usage());
    arr.reset();
    EXPECT_EQ(before, usage());  // still in use: out of the cache

    EXPECT_EQ(QL_SUCCESS, ql_free_device(buffer));
    const Usage after = usage();
    EXPECT_EQ(before.lockBuffers - 1, after.lockBuffers);
    // The free returns the buffer to the cache, not to the device: one fewer in use, as many
    // allocated.
    EXPECT_EQ(before.allocBuffers, after.allocBuffers);
}

TEST_P(UserLock, IsAFlagNotACount) {
    const LockCall &c = GetParam();
    Handle arr = hostArray(sequence<short>(100), {10, 10});
    const Usage before = usage();
    ASSERT_EQ(QL_SUCCESS, c.lock(arr));
    ASSERT_EQ(QL_SUCCESS, c.lock(arr));
    // Two locks and one unlock: a count would still stand at 1 and keep the buffer in use after
    // the reset, so the drop by one below shows a flag.
    ASSERT_EQ(QL_SUCCESS, c.unlock(arr));
    arr.reset();
    EXPECT_EQ(before.lockBuffers - 1, usage().lockBuffers);
}

TEST_P(UserLock, PendingArrayIsEvaluatedFirst) {
    const LockCall &c = GetParam();
    Handle pending = pendingConstant<unsigned>({4, 4}, 7u);
    ASSERT_EQ(QL_SUCCESS, c.lock(pending));
    EXPECT_TRUE(isEvaluated<unsigned>(pending));
    void *buffer = rawPointer(pending);
    // Taken only after the lock, because evaluating the pending array may itself allocate and
    // would shift the figures.
    const Usage before = usage();
    pending.reset();
    EXPECT_EQ(before, usage());
    EXPECT_EQ(QL_SUCCESS, ql_free_device(buffer));
    EXPECT_EQ(before.lockBuffers - 1, usage().lockBuffers);
}

TEST_P(UserLock, UnlockOfAnUnlockedArrayChangesNothing) {
    const LockCall &c = GetParam();
    const std::vector<int> values = sequence<int>(64);
    Handle arr = hostArray(values, {8, 8});
    const Usage before = usage();
    ASSERT_EQ(QL_SUCCESS, c.unlock(arr));
    ASSERT_EQ(QL_SUCCESS, c.unlock(arr));
    EXPECT_EQ(before, usage());
    EXPECT_EQ(values, readBack<int>(arr));
    arr.reset();
    EXPECT_EQ(before.lockBuffers - 1, usage().lockBuffers);  // cached as usual
}

TEST_P(UserLock, UnlockOfAViewNeverFreesTheParentsBuffer) {
    const LockCall &c = GetParam();
    const std::vector<float> values = sequence<float>(20);
    Handle parent = hostArray(values, {5, 4});
    // Rows 1 to 3 of columns 1 and 2 in a parent with 5 rows: the first element is at 1 + 1 * 5 =
    // 6, and the view covers elements 6, 7, 8, 11, 12 and 13.
    Handle view = viewOf<float>(parent, {{1, 3, 1}, {1, 2, 1}});  // at offset 6
    const Usage before = usage();
    ASSERT_EQ(QL_SUCCESS, c.unlock(view));
    ASSERT_EQ(QL_SUCCESS, c.lock(view));
    ASSERT_EQ(QL_SUCCESS, c.unlock(view));
    ASSERT_EQ(QL_SUCCESS, c.unlock(view));
    EXPECT_EQ(before, usage());
    EXPECT_EQ(gather(values, 6, {3, 2}, {1, 5}), readBack<float>(view));
    EXPECT_EQ(values, readBack<float>(parent));
    view.reset();
    parent.reset();
    // Parent and view share one buffer, so the count falls by one, not two, once both are gone.
    EXPECT_EQ(before.lockBuffers - 1, usage().lockBuffers);
}

// The generator's strings become part of the test names, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Calls, UserLock, ::testing::ValuesIn(kLockCalls),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UserLock, DevicePointerIsUnlockedThroughItsArray) {
    Handle arr = hostArray(sequence<float>(256), {256});
    const Usage before = usage();
    // Asking for the device pointer takes the user lock by itself, which is why an unlock comes
    // before the reset without any lock call.
    void *ptr = devicePointer(arr);
    ASSERT_EQ(QL_SUCCESS, ql_unlock_device_ptr(arr));
    arr.reset();
    EXPECT_EQ(before.lockBuffers - 1, usage().lockBuffers);
    EXPECT_NE(nullptr, ptr);
}

// A user lock follows the array object that took it when that object is
// given a buffer of its own (a device pointer of a shared buffer, a write
// into a view): once everything is released and collected, no byte stays
// locked. A lock taken through another handle of the old buffer stays.
namespace {

struct MovingLock {
    const char *name;
    // Locks, moves and gives back everything it took, handles included.
    std::function<void()> run;
};

std::ostream &operator<<(std::ostream &os, const MovingLock &c) { return os << c.name; }

// A second handle on the same buffer, which makes the buffer shared.
Handle retained(ql_array arr) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_retain_array(h.out(), arr));
    return h;
}

const MovingLock kMovingLocks[] = {
    {"LockThenDevicePointerOfASharedBuffer",
     [] {
         const std::vector<float> values = sequence<float>(300);
         Handle a = hostArray(values, {300});
         ASSERT_EQ(QL_SUCCESS, ql_lock_array(a));
         Handle b = retained(a);
         // With b sharing the buffer, a gets one of its own here and its lock goes along, so the
         // single unlock of a below is enough.
         void *ptr = devicePointer(a);
         EXPECT_NE(rawPointer(b), rawPointer(a));
         EXPECT_NE(nullptr, ptr);
         EXPECT_EQ(values, readBack<float>(b));
         ASSERT_EQ(QL_SUCCESS, ql_unlock_array(a));
     }},
    {"DevicePointerAgainAfterTheBufferBecameShared",
     [] {
         Handle a = hostArray(sequence<int>(500), {20, 25});
         void *first = devicePointer(a);
         Handle b = retained(a);
         void *second = devicePointer(a);
         EXPECT_NE(first, second);
         // Now a is the sole user of its buffer, so asking again moves nothing.
         EXPECT_EQ(second, devicePointer(a));
         // Only the second pointer is freed: a lock left on the first buffer would show up as
         // locked bytes in the caller's final comparison.
         ASSERT_EQ(QL_SUCCESS, ql_free_device(second));
     }},
    {"LockedViewIsWritten",
     [] {
         Handle parent = hostArray(sequence<float>(40), {8, 5});
         Handle view = viewOf<float>(parent, {{0, 7, 1}, {0, 1, 1}});  // offset 0
         ASSERT_EQ(QL_SUCCESS, ql_lock_array(view));
         // The view is 8 rows by 2 columns, hence 16 values.
         const std::vector<float> fresh(16, 3.0f);
         ASSERT_EQ(QL_SUCCESS,
                   ql_write_array(view, fresh.data(), fresh.size() * sizeof(float), qlHost));
         EXPECT_EQ(fresh, readBack<float>(view));
         // The write went to the view's new buffer, so the parent keeps its first two columns.
         EXPECT_EQ(sequence<float>(40), readBack<float>(parent));
         ASSERT_EQ(QL_SUCCESS, ql_unlock_array(view));
     }},
    {"LockOfAnotherHandleStaysOnTheOldBuffer",
     [] {
         Handle a = hostArray(sequence<short>(600), {600});
         Handle b = retained(a);
         ASSERT_EQ(QL_SUCCESS, ql_lock_array(b));
         void *old = rawPointer(b);
         void *ptr = devicePointer(a);
         EXPECT_NE(old, ptr);
         a.reset();
         b.reset();
         ASSERT_EQ(QL_SUCCESS, ql_free_device(ptr));
         // b's lock kept its buffer in use until now.
         const size_t inUse = usage().lockBuffers;
         // Both handles are gone, yet this address is still valid to free because the lock taken
         // through b did not follow a.
         ASSERT_EQ(QL_SUCCESS, ql_free_device(old));
         EXPECT_EQ(inUse - 1, usage().lockBuffers);
     }},
};

class MovingUserLock : public ::testing::TestWithParam<MovingLock> {};

}  // namespace

TEST_P(MovingUserLock, LeavesNoLockedByteBehind) {
    // Empties the cache first, so that buffers left by earlier tests are not in the starting
    // figures.
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    const Usage before = usage();
    // A failed ASSERT inside a case returns from its lambda only; the collection and comparison
    // below still run.
    GetParam().run();
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    EXPECT_EQ(before, usage());
}

INSTANTIATE_TEST_SUITE_P(Cases, MovingUserLock, ::testing::ValuesIn(kMovingLocks),
                         [](const auto &info) { return std::string(info.param.name); });
