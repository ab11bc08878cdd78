// ql_device_array: arrays that take over device memory without a copy, the
// return of ql_alloc_device buffers to the cache in either order of release,
// and the refused shapes and types.
#include "memory_test_util.hpp"

#include <functional>
#include <string>
#include <vector>

using namespace apitest;
using namespace memtest;

template <typename T>
class DeviceArrayTyped : public ::testing::Test {};
TYPED_TEST_SUITE(DeviceArrayTyped, AllHostTypes);

TYPED_TEST(DeviceArrayTyped, AdoptsTheAllocationWithoutACopy) {
    using T = TypeParam;
    void *ptr = allocDevice(6 * sizeof(T));
    const Usage held = usage();
    const dim_t dims[] = {2, 3};
    Handle arr;
    ASSERT_EQ(QL_SUCCESS, ql_device_array(arr.out(), ptr, 2, dims, dtypeOf<T>()));
    EXPECT_EQ(held, usage());  // nothing allocated
    EXPECT_EQ(ptr, rawPointer(arr));
    EXPECT_EQ((std::vector<dim_t>{2, 3, 1, 1}), dimsOf(arr));
    ql_dtype type = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, arr));
    EXPECT_EQ(dtypeOf<T>(), type);

    const std::vector<T> values = sequence<T>(6, 3);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(arr, values.data(), 6 * sizeof(T), qlHost));
    EXPECT_EQ(values, readBack<T>(arr));
    EXPECT_EQ(ptr, rawPointer(arr));  // written in place
    arr.reset();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
}

TEST(DeviceArray, ReturnsToTheCacheInEitherOrderOfRelease) {
    for (bool arrayFirst : {true, false}) {
        SCOPED_TRACE(arrayFirst ? "array released first" : "ql_free_device first");
        void *ptr = allocDevice(4000);
        const Usage held = usage();
        Handle arr = floatsOver(ptr, 1000);
        const std::vector<float> values = sequence<float>(1000);
        ASSERT_EQ(QL_SUCCESS, ql_write_array(arr, values.data(), 4000, qlHost));

        if (arrayFirst) {
            arr.reset();
        } else {
            EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
        }
        // One of the two locks still holds it: in use, not handed out again.
        EXPECT_EQ(held, usage());
        if (!arrayFirst) {
            EXPECT_EQ(values, readBack<float>(arr));
        }
        void *other = allocDevice(4096);
        EXPECT_NE(ptr, other);
        giveBack(other);
        const Usage before = usage();

        if (arrayFirst) {
            EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
        } else {
            arr.reset();
        }
        const Usage cached = usage();
        EXPECT_EQ(before.lockBuffers - 1, cached.lockBuffers);
        EXPECT_EQ(before.lockBytes - 4096, cached.lockBytes);
        EXPECT_EQ(before.allocBuffers, cached.allocBuffers);  // cached, not freed
        EXPECT_EQ(ptr, allocDevice(4096));                    // the same rounded size comes back
        giveBack(ptr);
    }
}

TEST(DeviceArray, RepeatedFreeOfACachedBufferIsIgnored) {
    void *ptr = allocDevice(2048);
    giveBack(ptr);
    const Usage cached = usage();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(cached, usage());

    // Still the cache's, and still good memory.
    EXPECT_EQ(ptr, allocDevice(2048));
    Handle arr = floatsOver(ptr, 512);
    const std::vector<float> values = sequence<float>(512, 1);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(arr, values.data(), 2048, qlHost));
    EXPECT_EQ(values, readBack<float>(arr));
    arr.reset();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
    EXPECT_EQ(QL_SUCCESS, ql_free_device(nullptr));
}

TEST(DeviceArray, AFreeOfMemoryGivenBackToTheDeviceIsRefused) {
    const struct {
        const char *name;
        // Gives a buffer back to the device for good and returns its pointer.
        std::function<void *()> retire;
    } paths[] = {
        {"ql_alloc_device buffer adopted by an array",
         [] {
             void *ptr = allocDevice(4096);
             giveBack(ptr);
             return ptr;
         }},
        {"ql_get_device_ptr pointer, unlocked and released",
         [] {
             Handle arr = hostArray(sequence<float>(1024), {1024});
             void *ptr = devicePointer(arr);
             EXPECT_EQ(QL_SUCCESS, ql_unlock_array(arr));
             arr.reset();
             return ptr;
         }},
        {"ql_get_device_ptr pointer, released and freed",
         [] {
             Handle arr = hostArray(sequence<float>(1024), {1024});
             void *ptr = devicePointer(arr);
             arr.reset();
             EXPECT_EQ(QL_SUCCESS, ql_free_device(ptr));
             return ptr;
         }},
    };
    for (const auto &path : paths) {
        SCOPED_TRACE(path.name);
        void *const ptr = path.retire();
        ASSERT_EQ(QL_SUCCESS, ql_device_gc());
        const Usage before = usage();
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_free_device(ptr));
        EXPECT_NE(std::string::npos, lastError().find("device memory that was freed already"))
            << lastError();
        EXPECT_EQ(before, usage());
        // The device pool is as it was: a new buffer is made, written and
        // read back, and freed once.
        void *fresh = allocDevice(4096);
        {
            Handle arr = floatsOver(fresh, 1024);
            const std::vector<float> values = sequence<float>(1024, 2);
            ASSERT_EQ(QL_SUCCESS, ql_write_array(arr, values.data(), 4096, qlHost));
            EXPECT_EQ(values, readBack<float>(arr));
        }
        EXPECT_EQ(QL_SUCCESS, ql_free_device(fresh));
    }
}

// What memory.h says of ql_free_device on memory that no array ever used:
// it is never reused and stays counted as in use, also after a collection.
TEST(DeviceArray, FreedMemoryNoArrayUsedStaysInUse) {
    // No cached buffer serves the allocations: each is new.
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    const Usage before = usage();
    std::vector<void *> freed;
    for (int i = 0; i < 3; i++) {
        freed.push_back(allocDevice(100));
        EXPECT_EQ(QL_SUCCESS, ql_free_device(freed.back()));
    }
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    const Usage after = usage();
    EXPECT_EQ(before.lockBuffers + 3, after.lockBuffers);
    EXPECT_EQ(before.allocBuffers + 3, after.allocBuffers);
    void *next = allocDevice(100);
    for (void *old : freed) EXPECT_NE(old, next);
    giveBack(next);
}

namespace {

struct RefusedDeviceArray {
    const char *name;
    unsigned ndims;
    std::vector<dim_t> dims;
    int type;
    ql_err code;
    const char *text;  // a piece the error text holds
};

std::ostream &operator<<(std::ostream &os, const RefusedDeviceArray &c) { return os << c.name; }

const RefusedDeviceArray kRefused[] = {
    {"NoDims",
     0,
     {4},
     f32,
     QL_ERR_INVALID_SIZE,
     "Invalid dimension for argument 1\nExpected: ndims >= 1\n"},
    {"FiveDims",
     5,
     {1, 1, 1, 1, 1},
     f32,
     QL_ERR_INVALID_SIZE,
     "Invalid dimension for argument 1\nExpected: ndims <= 4\n"},
    {"ZeroExtent",
     2,
     {3, 0},
     f32,
     QL_ERR_INVALID_SIZE,
     "Invalid dimension for argument 3\nExpected: dims[i] >= 1\n"},
    {"NegativeExtent", 1, {-1}, s32, QL_ERR_INVALID_SIZE, "Expected: dims[i] >= 1\n"},
    {"TypeAfterTheLast", 2, {3, 4}, 12, QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 4\n"},
    {"NegativeType", 1, {4}, -1, QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 4\n"},
};

class DeviceArrayRefused : public ::testing::TestWithParam<RefusedDeviceArray> {};

}  // namespace

TEST_P(DeviceArrayRefused, MakesNoHandle) {
    const RefusedDeviceArray &c = GetParam();
    // Refused before the memory is looked at, so no memory is needed.
    ql_array out = reinterpret_cast<ql_array>(0x1234);
    EXPECT_EQ(c.code, ql_device_array(&out, nullptr, c.ndims, c.dims.data(),
                                      static_cast<ql_dtype>(c.type)));
    EXPECT_EQ(reinterpret_cast<ql_array>(0x1234), out);
    const std::string text = lastError();
    EXPECT_NE(std::string::npos, text.find(c.text)) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceArrayRefused, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });
