// The device and backend entry points, the interop exports and the
// environment switches of the backend.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"

#include <core/err_common.hpp>

#include <ql/array.h>
#include <ql/cuda.h>
#include <ql/device.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>

using devtest::device;
using devtest::GiB;
using devtest::SimulatedMachine;

// Runs the exported C entry points against three simulated devices. A, B and C share one
// capability and shrink in memory, and the larger device sorts first, so the indices 0, 1 and 2
// match the native ordinals. The tests count on index 0 being active at the start and on 3 being
// the first index without a device.
class DeviceEntry : public SimulatedMachine {
  protected:
    void SetUp() override {
        devtest::useDevices({device("A", 3 * GiB), device("B", 2 * GiB), device("C", GiB)});
    }
};

// The two refusals come from different checks, which the messages tell apart. -1 fails the sign
// test of the entry point, while 3 passes it and is turned down by the manager, whose negative
// result is then reported.
TEST_F(DeviceEntry, SetDeviceChecksTheIndex) {
    int count = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_device_count(&count));
    EXPECT_EQ(3, count);

    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_device(-1));
    EXPECT_NE(std::string::npos, devtest::lastError().find("Expected: device >= 0\n"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_device(3));
    EXPECT_NE(std::string::npos, devtest::lastError().find("Expected: setDevice(device) >= 0\n"));
    EXPECT_EQ(0, devtest::activeDevice());

    EXPECT_EQ(QL_SUCCESS, ql_set_device(2));
    EXPECT_EQ(2, devtest::activeDevice());
    // Making a device active also creates its stream, so the lookup finds one.
    EXPECT_NE(nullptr, cuda::deviceManager().stream(2));
}

// Device 1 is chosen first because a sync that wrongly fell back to index 0 would go unnoticed if
// 0 were active.
TEST_F(DeviceEntry, SyncKeepsTheActiveDevice) {
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    EXPECT_EQ(QL_SUCCESS, ql_sync(-1));
    EXPECT_EQ(QL_SUCCESS, ql_sync(2));
    EXPECT_EQ(1, devtest::activeDevice());
    // The stream of the synchronised device was made for it.
    EXPECT_NE(nullptr, cuda::deviceManager().stream(2));
}

// -1 is accepted by the sync, but -2 is not, nor is 3, which is one past the last index.
TEST_F(DeviceEntry, SyncRefusesAnIndexWithoutDevice) {
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sync(3));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sync(-2));
    EXPECT_EQ(0, devtest::activeDevice());
}

TEST_F(DeviceEntry, FailedSyncLeavesTheAskedDeviceActive) {
    ASSERT_EQ(QL_SUCCESS, ql_sync(2));  // streams exist, so only the sync is left
    // Skip cudaSetDevice; fail cudaStreamSynchronize.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorIllegalAddress, 1);
    // With the streams already made, the sync's first runtime call selects device 2 and the second
    // waits for it. The wait fails before the earlier device is put back, so index 2 stays active
    // instead of 0.
    EXPECT_EQ(QL_ERR_INTERNAL, ql_sync(2));
    EXPECT_NE(std::string::npos, devtest::lastError().find("CUDA Error (700)"));
    EXPECT_EQ(2, devtest::activeDevice());
}

// Large has more memory and takes index 0 although its ordinal is 1, so Small with ordinal 0
// becomes index 1. Mixing up the two numberings would therefore show in the answers.
TEST_F(DeviceEntry, NativeOrdinals) {
    // Make the native numbering differ from the index order.
    devtest::useDevices({device("Small", GiB), device("Large", 2 * GiB)});
    int native = -9;
    EXPECT_EQ(QL_SUCCESS, qlcu_get_native_id(&native, 0));
    EXPECT_EQ(1, native);
    // An index without a device is no error for this query: it succeeds and writes -1 as the
    // ordinal.
    EXPECT_EQ(QL_SUCCESS, qlcu_get_native_id(&native, 5));
    EXPECT_EQ(-1, native);
    // A null place for the answer is refused, not written through.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcu_get_native_id(nullptr, 0));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcu_get_stream(nullptr, 0));

    // Ordinal 0 belongs to Small, so index 1 becomes active.
    EXPECT_EQ(QL_SUCCESS, qlcu_set_native_id(0));
    EXPECT_EQ(1, devtest::activeDevice());
    // An ordinal no device has is refused and changes nothing.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcu_set_native_id(7));
    EXPECT_EQ(1, devtest::activeDevice());
}

TEST_F(DeviceEntry, BackendIdentity) {
    unsigned count = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_backend_count(&count));
    EXPECT_EQ(1u, count);
    int available = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_available_backends(&available));
    EXPECT_EQ(QL_BACKEND_CUDA, available);
    ql_backend backend = QL_BACKEND_DEFAULT;
    EXPECT_EQ(QL_SUCCESS, ql_get_active_backend(&backend));
    EXPECT_EQ(QL_BACKEND_CUDA, backend);
    EXPECT_EQ(QL_SUCCESS, ql_set_backend(QL_BACKEND_CUDA));
    // The request is compared with the one backend in use, so a valid constant for another backend
    // is refused too.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_backend(QL_BACKEND_OPENCL));
    EXPECT_NE(std::string::npos, devtest::lastError().find("Expected: bknd==getBackend()\n"));

    bool dbl = false;
    // Index 99 has no device, yet the call succeeds: the answer does not depend on the index.
    EXPECT_EQ(QL_SUCCESS, ql_get_dbl_support(&dbl, 99));
    EXPECT_TRUE(dbl);
}

// The array is made on device 1 and device 0 is then activated. An answer of 1 can thus only come
// from the array and not from the active device.
TEST_F(DeviceEntry, ArraysKnowTheirDeviceAndBackend) {
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    const float values[6] = {1, 2, 3, 4, 5, 6};
    const dim_t dims[2] = {2, 3};
    ql_array arr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&arr, values, 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_set_device(0));

    int device = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_device_id(&device, arr));
    EXPECT_EQ(1, device);
    ql_backend backend = QL_BACKEND_DEFAULT;
    EXPECT_EQ(QL_SUCCESS, ql_get_backend_id(&backend, arr));
    EXPECT_EQ(QL_BACKEND_CUDA, backend);
    // Evaluation needs the array's own device.
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_eval(arr));
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    EXPECT_EQ(QL_SUCCESS, ql_eval(arr));

    // The marker -1 must survive the refused call, which shows that the null check comes before
    // any write to the result.
    device = -1;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_device_id(&device, nullptr));
    EXPECT_NE(std::string::npos, devtest::lastError().find("Expected: in != 0\n"));
    EXPECT_EQ(-1, device);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_backend_id(&backend, nullptr));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
}

TEST_F(DeviceEntry, InitIsDoneOnce) {
    EXPECT_EQ(QL_SUCCESS, ql_init());
    // A second call does not ask the runtime again: a pending fault stays pending.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInsufficientDriver);
    EXPECT_EQ(QL_SUCCESS, ql_init());
    int count = 0;
    // This direct runtime call receives the fault armed above, which proves that the second
    // ql_init made no runtime call. It also uses the fault up, so none is left for later code.
    EXPECT_EQ(cudaErrorInsufficientDriver, cudaGetDeviceCount(&count));
}

TEST_F(DeviceEntry, EveryEntryPointIsExported) {
    const char *names[] = {
        "ql_info",
        "ql_info_string",
        "ql_init",
        "ql_device_info",
        "ql_get_device_count",
        "ql_get_dbl_support",
        "ql_set_device",
        "ql_get_device",
        "ql_sync",
        "ql_get_active_backend",
        "ql_get_available_backends",
        "ql_get_backend_count",
        "ql_set_backend",
        "ql_eval",
        "ql_get_backend_id",
        "ql_get_device_id",
        "ql_alloc_device",
        "ql_alloc_pinned",
        "ql_alloc_host",
        "ql_free_device",
        "ql_free_pinned",
        "ql_free_host",
        "ql_device_gc",
        "ql_device_mem_info",
        "ql_get_mem_step_size",
        "ql_set_mem_step_size",
        "ql_print_mem_info",
        "qlcu_get_stream",
        "qlcu_get_native_id",
        "qlcu_set_native_id",
    };
    // dlsym looks the plain C name up among the symbols loaded in the process. A function that is
    // missing, hidden or has a C++ mangled name gives null. A new entry point has to be added to
    // the list by hand to be covered.
    for (const char *name : names) EXPECT_NE(nullptr, dlsym(RTLD_DEFAULT, name)) << name;
}

class Switches : public SimulatedMachine {
  protected:
    // The switches keep what they read for the life of the process, so values held from earlier
    // tests are dropped first. No machine is described, as these tests need no particular device.
    void SetUp() override { devtest::forgetDeviceState(); }
};

// Unset and empty both give the default of 20. Otherwise the leading number counts: " 7x" skips
// the blank, reads 7 and stops at the x. Signs are accepted, so -3 comes back as it is.
TEST_F(Switches, MaxJitLength) {
    const struct {
        const char *value;
        int expected;
    } cases[] = {{nullptr, 20}, {"", 20}, {"30", 30}, {" 7x", 7}, {"-3", -3}, {"+12", 12}};
    for (const auto &c : cases) {
        // Without this reset the 30 of one case would be held and returned for the next.
        cuda::testing::resetEnvironmentSwitches();
        setEnv("QL_CUDA_MAX_JIT_LEN", c.value);
        EXPECT_EQ(c.expected, cuda::maxJitLength()) << (c.value ? c.value : "unset");
    }
}

// A nonzero length is kept, so changing 30 to 40 has no effect. Zero is treated as not read yet:
// after "0" the variable is read again, and the later "5" is picked up.
TEST_F(Switches, MaxJitLengthIsHeldUnlessZero) {
    setEnv("QL_CUDA_MAX_JIT_LEN", "30");
    EXPECT_EQ(30, cuda::maxJitLength());
    setEnv("QL_CUDA_MAX_JIT_LEN", "40");
    EXPECT_EQ(30, cuda::maxJitLength());

    cuda::testing::resetEnvironmentSwitches();
    setEnv("QL_CUDA_MAX_JIT_LEN", "0");
    EXPECT_EQ(0, cuda::maxJitLength());
    setEnv("QL_CUDA_MAX_JIT_LEN", "5");
    EXPECT_EQ(5, cuda::maxJitLength());
}

// Code 999, with a text that names the variable and its value.
TEST_F(Switches, MaxJitLengthThatIsNoNumberThrows) {
    const struct {
        const char *value, *why;
    } cases[] = {{"word", "not an integer"}, {"99999999999", "out of the range of int"}};
    // There is no reset between the cases. The second value is still read because a read that
    // throws holds nothing.
    for (const auto &c : cases) {
        setEnv("QL_CUDA_MAX_JIT_LEN", c.value);
        try {
            cuda::maxJitLength();
            ADD_FAILURE() << c.value << ": no throw";
        } catch (const common::QlError &err) {
            EXPECT_EQ(QL_ERR_UNKNOWN, err.errorCode()) << c.value;
            EXPECT_EQ(std::string("The environment variable QL_CUDA_MAX_JIT_LEN is \"") + c.value +
                          "\", which is " + c.why,
                      err.what());
        }
    }
}

// Only the exact text "1" turns the mode on. There is no number parsing here, so "01" and "1 "
// leave it off, unlike the JIT length, where " 7x" counts as 7.
TEST_F(Switches, SynchronousCalls) {
    const struct {
        const char *value;
        bool expected;
    } cases[] = {{"1", true},   {"true", false}, {"01", false},
                 {"1 ", false}, {"", false},     {nullptr, false}};
    for (const auto &c : cases) {
        cuda::testing::resetEnvironmentSwitches();
        setEnv("QL_SYNCHRONOUS_CALLS", c.value);
        EXPECT_EQ(c.expected, cuda::synchronousCalls()) << (c.value ? c.value : "unset");
    }
    // Read once.
    cuda::testing::resetEnvironmentSwitches();
    setEnv("QL_SYNCHRONOUS_CALLS", "1");
    EXPECT_TRUE(cuda::synchronousCalls());
    setEnv("QL_SYNCHRONOUS_CALLS", "0");
    EXPECT_TRUE(cuda::synchronousCalls());
}

#endif
