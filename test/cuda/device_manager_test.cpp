// The device list: its order, the default device, streams and the fallback
// over unavailable devices, and a machine without devices.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"

#include <ql/cuda.h>
#include <ql/device.h>

#include <gtest/gtest.h>

#include <stdexcept>

using devtest::device;
using devtest::GiB;
using devtest::SimulatedMachine;

namespace {

// Fills just the fields the ordering compares. The others are zeroed by the braces, so they cannot
// differ between two records.
cuda::DeviceRecord record(std::uint64_t flops, size_t memory, int major, int minor, int native) {
    cuda::DeviceRecord r{};
    r.flops = flops;
    r.prop.totalGlobalMem = memory;
    r.prop.major = major;
    r.prop.minor = minor;
    r.nativeId = native;
    return r;
}

// One comparison: leftFirst is the expected result of deviceBefore for left against right under
// the given order.
struct OrderCase {
    const char *name;
    int order;
    cuda::DeviceRecord left, right;
    bool leftFirst;
};

}  // namespace

// Order 0 compares flops, memory, major, minor and then the ordinal. Order 1 starts with memory
// and goes on to flops, and order 2 starts with major and minor and goes on to flops. Other values
// look at the ordinal alone. In each step the larger value wins, so with all else equal ordinal 1
// comes before ordinal 0. Most cases give the losing side better values in the later keys, so a
// swapped key would change the result.
TEST(DeviceOrder, ComparesKeysLargerFirst) {
    const OrderCase cases[] = {
        {"flops decide order 0", 0, record(200, 1 * GiB, 3, 0, 0), record(100, 8 * GiB, 5, 0, 1),
         true},
        {"memory after equal flops", 0, record(100, 2 * GiB, 3, 0, 0),
         record(100, 1 * GiB, 5, 0, 1), true},
        {"major after equal memory", 0, record(100, GiB, 3, 0, 1), record(100, GiB, 5, 0, 0),
         false},
        {"minor after equal major", 0, record(100, GiB, 3, 7, 0), record(100, GiB, 3, 5, 1), true},
        {"higher ordinal wins a tie", 0, record(100, GiB, 3, 0, 0), record(100, GiB, 3, 0, 1),
         false},
        {"memory decides order 1", 1, record(900, 1 * GiB, 5, 0, 0), record(100, 2 * GiB, 3, 0, 1),
         false},
        {"flops after memory order 1", 1, record(900, GiB, 3, 0, 0), record(100, GiB, 5, 0, 1),
         true},
        {"capability decides order 2", 2, record(900, 8 * GiB, 3, 7, 0), record(1, GiB, 5, 0, 1),
         false},
        {"minor in order 2", 2, record(1, GiB, 5, 3, 0), record(900, 8 * GiB, 5, 2, 1), true},
        {"flops after capability order 2", 2, record(900, GiB, 5, 0, 0),
         record(100, 8 * GiB, 5, 0, 1), true},
        {"other orders: ordinal only", 7, record(900, 8 * GiB, 5, 0, 0), record(1, GiB, 1, 0, 1),
         false},
        {"memory above 4 GiB compares unsigned 64-bit", 0, record(0, 5 * GiB, 3, 0, 0),
         record(0, GiB, 3, 0, 1), true},
    };
    for (const OrderCase &c : cases) {
        EXPECT_EQ(c.leftFirst, cuda::deviceBefore(c.order, c.left, c.right)) << c.name;
        // A sort needs a strict ordering, in which no element comes before itself. An answer of
        // true for equal records would make sorting with it undefined.
        EXPECT_FALSE(cuda::deviceBefore(c.order, c.left, c.left)) << c.name << " (irreflexive)";
    }
}

// The count depends on the major version and, for 2.x, also on the minor: 32 for 2.0 but 48 for
// 2.1. Capabilities the table lacks give 0, which makes the flops estimate 0 as well.
TEST(DeviceOrder, CoresTable) {
    EXPECT_EQ(8, cuda::coresPerMultiprocessor(1, 3));
    EXPECT_EQ(32, cuda::coresPerMultiprocessor(2, 0));
    EXPECT_EQ(48, cuda::coresPerMultiprocessor(2, 1));
    EXPECT_EQ(192, cuda::coresPerMultiprocessor(3, 7));
    EXPECT_EQ(128, cuda::coresPerMultiprocessor(5, 3));
    EXPECT_EQ(0, cuda::coresPerMultiprocessor(6, 1));
    EXPECT_EQ(0, cuda::coresPerMultiprocessor(7, 5));
}

class DeviceList : public SimulatedMachine {};

// The twins tie on every key but the ordinal, so ordinal 1 gets index 0. The default device is
// index 0, which here means the second device of the machine.
TEST_F(DeviceList, EqualDevicesPutTheHigherOrdinalFirst) {
    devtest::useDevices({device("Twin", GiB), device("Twin", GiB)});
    EXPECT_EQ(1, cuda::nativeDeviceId(0));
    EXPECT_EQ(0, cuda::nativeDeviceId(1));
    EXPECT_EQ(0, cuda::activeDeviceIndex());
}

TEST_F(DeviceList, UnlistedCapabilityComesAfterAListedOne) {
    // 6.1 is not in the cores table, so its estimate is 0 despite more memory.
    devtest::useDevices({device("Newer", 16 * GiB, 6, 1), device("Older", 1 * GiB, 3, 0)});
    EXPECT_EQ(1, cuda::nativeDeviceId(0));
    EXPECT_EQ(3, cuda::deviceProperties(0).major);
    EXPECT_EQ(6, cuda::deviceProperties(1).major);
}

// Both devices have equal memory and capability, so the doubled clock alone moves ordinal 1 to the
// front.
TEST_F(DeviceList, EstimateUsesClockAndMultiprocessors) {
    auto slow = device("Slow", GiB, 3, 0);
    slow.clockRateKHz = 500000;
    auto fast = device("Fast", GiB, 3, 0);
    fast.clockRateKHz = 1000000;
    devtest::useDevices({slow, fast});
    EXPECT_EQ(1, cuda::nativeDeviceId(0));
    // The two lookups report a miss differently. An index without a device gives -1, but an
    // unknown ordinal gives the device count, here 2, which is an index the manager refuses.
    EXPECT_EQ(-1, cuda::nativeDeviceId(2));
    EXPECT_EQ(-1, cuda::nativeDeviceId(-1));
    EXPECT_EQ(0, cuda::deviceIndexOfNative(1));
    EXPECT_EQ(2, cuda::deviceIndexOfNative(5));
}

// The leading number of the text is used, so " 1a" selects device 1. With two devices "2" is
// already out of range, and it is handled like a negative, unreadable or overflowing value: a
// warning and device 0. Unset and empty select 0 silently.
TEST_F(DeviceList, DefaultDeviceFromEnvironment) {
    struct Case {
        const char *value;  // null: unset
        int active;
        bool warns;
    };
    const Case cases[] = {
        {nullptr, 0, false}, {"", 0, false},  {"1", 1, false},   {" 1a", 1, false},
        {"2", 0, true},      {"-1", 0, true}, {"word", 0, true}, {"99999999999", 0, true},
    };
    const std::string warning =
        "WARNING: QL_CUDA_DEFAULT_DEVICE is out of range\nSetting default device as 0\n";
    for (const Case &c : cases) {
        // The variable must be in place before the manager is built, because the default device is
        // chosen then.
        setEnv("QL_CUDA_DEFAULT_DEVICE", c.value);
        devtest::useTwoDevices();
        // The warning goes to standard error, apart from the program's
        // own output.
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // The first query after the machine was replaced builds the manager, so the warning is
        // written here, between the start and the end of the capture.
        const int active = cuda::activeDeviceIndex();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string label = c.value ? std::string("\"") + c.value + "\"" : "unset";
        EXPECT_EQ(c.active, active) << label;
        EXPECT_EQ(c.warns ? warning : std::string(), err) << label;
        EXPECT_EQ("", out) << label;
    }
}

// A successful change returns the index that was active before: going from 0 to 1 gives 0, and
// going back gives 1. A refusal gives -1 and leaves the active index alone.
TEST_F(DeviceList, RefusedIndexChangesNothing) {
    devtest::useTwoDevices();
    cuda::DeviceManager &m = cuda::deviceManager();
    EXPECT_EQ(-1, m.setActiveDevice(2));
    EXPECT_EQ(-1, m.setActiveDevice(-1));
    EXPECT_EQ(0, m.activeIndex());
    EXPECT_EQ(0, m.setActiveDevice(1));
    EXPECT_EQ(1, m.setActiveDevice(0));
}

TEST_F(DeviceList, StreamsAreMadeOnFirstUseAndKept) {
    devtest::useTwoDevices();
    cuda::DeviceManager &m = cuda::deviceManager();
    // Building the manager activates the default device and so makes its stream. The manager's own
    // stream() only looks, which is why index 1 still gives null, while deviceStream below creates
    // what is missing.
    EXPECT_NE(nullptr, m.stream(0));
    EXPECT_EQ(nullptr, m.stream(1));

    // Asking for another device's stream creates it and keeps the active device.
    cudaStream_t second = cuda::deviceStream(1);
    EXPECT_NE(nullptr, second);
    EXPECT_NE(m.stream(0), second);
    EXPECT_EQ(0, cuda::activeDeviceIndex());
    EXPECT_EQ(second, cuda::deviceStream(1));

    cudaStream_t viaExport = nullptr;
    EXPECT_EQ(QL_SUCCESS, qlcu_get_stream(&viaExport, 1));
    EXPECT_EQ(second, viaExport);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcu_get_stream(&viaExport, 2));
    EXPECT_THROW(cuda::deviceStream(2), common::QlError);
}

TEST_F(DeviceList, UnavailableDeviceFallsBackToTheNext) {
    auto broken = device("Broken", 4 * GiB);
    broken.streamCreateStatus = cudaErrorDevicesUnavailable;
    auto alsoBroken = device("AlsoBroken", 1 * GiB);
    alsoBroken.streamCreateStatus = cudaErrorDevicesUnavailable;
    // By memory the indices are Broken 0, Spare 1 and AlsoBroken 2, so the fallback from 0 lands
    // on a working device and a second broken one remains for the later check.
    devtest::useDevices({broken, device("Spare", 2 * GiB), alsoBroken});

    // Index 0 cannot make a stream; the first failure moves on to index 1.
    EXPECT_EQ(1, cuda::activeDeviceIndex());
    EXPECT_NE(nullptr, cuda::deviceManager().stream(1));

    // Only the first failure falls back: the next one is reported.
    EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, ql_set_device(2));
    EXPECT_NE(std::string::npos, devtest::lastError().find("CUDA Error (46)"));
}

// The one fallback goes to index 1, which fails too. That error reaches the caller, and the count
// is not written.
TEST_F(DeviceList, NoDeviceLeftAfterTheUnavailableOne) {
    auto broken = device("Broken", 4 * GiB);
    broken.streamCreateStatus = cudaErrorDevicesUnavailable;
    auto alsoBroken = device("AlsoBroken", 1 * GiB);
    alsoBroken.streamCreateStatus = cudaErrorDevicesUnavailable;
    devtest::useDevices({broken, alsoBroken});
    int count = 0;
    EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, ql_get_device_count(&count));
    EXPECT_EQ(0, count);
}

// Only cudaErrorDevicesUnavailable leads to the next device. Running out of memory is reported at
// once, even though Spare could have been used.
TEST_F(DeviceList, OtherStreamFailuresDoNotFallBack) {
    auto failing = device("Failing", 4 * GiB);
    failing.streamCreateStatus = cudaErrorMemoryAllocation;
    devtest::useDevices({failing, device("Spare", 1 * GiB)});
    int count = 0;
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, ql_get_device_count(&count));
    EXPECT_EQ(0, count);
}

TEST_F(DeviceList, NoDeviceFailsEveryTimeAndCachesNothing) {
    devtest::useDevices({});
    // The second round shows that a failed attempt leaves nothing behind that would change the
    // next answer. The marker -5 shows that the count is not written on failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int count = -5;
        EXPECT_EQ(QL_ERR_UNKNOWN, ql_init()) << attempt;
        EXPECT_EQ(QL_ERR_UNKNOWN, ql_get_device_count(&count)) << attempt;
        EXPECT_EQ(-5, count);
        EXPECT_EQ(QL_ERR_UNKNOWN, ql_info()) << attempt;
        EXPECT_EQ(QL_ERR_UNKNOWN, ql_set_device(0)) << attempt;
        EXPECT_EQ(QL_ERR_UNKNOWN, ql_sync(-1)) << attempt;
        // The missing device is thrown as a std::runtime_error, which the entries turn into
        // QL_ERR_UNKNOWN without leaving an error text.
        EXPECT_EQ("", devtest::lastError());
        EXPECT_THROW(cuda::getDeviceCount(), std::runtime_error);
    }
    // Entries that need no device still answer.
    unsigned backends = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_backend_count(&backends));
    bool dbl = false;
    EXPECT_EQ(QL_SUCCESS, ql_get_dbl_support(&dbl, 0));

    // Nothing was kept: once a device appears, the next call finds it.
    cudahost::PlatformConfig one;
    // The machine is replaced without forgetting the device state, unlike in useMachine. A manager
    // or an init flag kept from the failures would make the calls below fail.
    cudahost::configure(one);
    int count = 0;
    EXPECT_EQ(QL_SUCCESS, ql_init());
    EXPECT_EQ(QL_SUCCESS, ql_get_device_count(&count));
    EXPECT_EQ(1, count);
}

TEST_F(DeviceList, FailingDeviceCountIsReported) {
    cudahost::PlatformConfig config;
    config.deviceCountStatus = cudaErrorInsufficientDriver;
    devtest::useMachine(config);
    int count = 0;
    EXPECT_EQ(QL_ERR_INTERNAL, ql_get_device_count(&count));
    EXPECT_NE(std::string::npos, devtest::lastError().find("CUDA Error (35)"));
}

// The 18 devices have 1 to 18 GiB in ordinal order, and the larger ones sort first. The 16 that
// are served are therefore ordinals 17 down to 2, with index 15 being ordinal 17 - 15 = 2.
// Ordinals 0 and 1 are left out.
TEST_F(DeviceList, ServesAtMostSixteenDevices) {
    std::vector<cudahost::DeviceConfig> many;
    for (int i = 0; i < 18; ++i) many.push_back(device("D" + std::to_string(i), (i + 1) * GiB));
    devtest::useDevices(many);

    int count = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_device_count(&count));
    EXPECT_EQ(16, count);
    // The largest devices are kept.
    EXPECT_EQ(17, cuda::nativeDeviceId(0));
    EXPECT_EQ(2, cuda::nativeDeviceId(15));
    EXPECT_EQ(QL_SUCCESS, ql_set_device(15));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_set_device(16));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sync(16));
    cudaStream_t stream = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcu_get_stream(&stream, 16));
    // An ordinal the manager does not serve is refused too.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcu_set_native_id(0));
    // None of the refused calls moved the active device away from 15.
    int active = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_device(&active));
    EXPECT_EQ(15, active);
}

#endif
