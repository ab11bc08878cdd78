// The device information text, the version texts and the device summary.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"

#include <ql/device.h>
#include <ql/version.h>

#include <gtest/gtest.h>

#include <sstream>

using devtest::device;
using devtest::SimulatedMachine;

namespace {

// Splits at line ends. A final line end adds no empty entry, so callers that care about it must
// check the text itself.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The library allocates the text, so it is copied into a string and then released with
// ql_free_host. A null text gives an empty string.
std::string infoString() {
    char *text = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_info_string(&text, true));
    std::string s = text ? text : "";
    ql_free_host(text);
    return s;
}

}  // namespace

class DeviceInfo : public SimulatedMachine {};

TEST_F(DeviceInfo, TwoDevicesActiveOneInBrackets) {
    // 4 GiB exactly is 4096 MB, one byte more rounds up to 4097 MB.
    const size_t fourGiB = size_t(4) << 30;
    // The devices are given in the reverse of the expected order. The card with the extra byte of
    // memory and the newer capability has ordinal 1 but is listed as index 0.
    devtest::useDevices(
        {device("Second Card", fourGiB, 7, 5), device("First Card", fourGiB + 1, 8, 6)});

    const std::string text = infoString();
    ASSERT_EQ('\n', text.back());
    const std::vector<std::string> l = lines(text);
    ASSERT_EQ(4u, l.size()) << text;
    // Version and revision are asked from the library, so the expected first line follows a
    // version change by itself.
    int major = 0, minor = 0, patch = 0;
    ql_get_version(&major, &minor, &patch);
    EXPECT_EQ("Quelor v" + std::to_string(major) + "." + std::to_string(minor) + "." +
                  std::to_string(patch) + " (CUDA, 64-bit Linux, build " + ql_get_revision() + ")",
              l[0]);
    EXPECT_EQ("Platform: CUDA Toolkit 13, Driver: CUDA Driver Version: 13000", l[1]);
    EXPECT_EQ("[0] First Card, 4097 MB, CUDA Compute 8.6", l[2]);
    EXPECT_EQ("-1- Second Card, 4096 MB, CUDA Compute 7.5", l[3]);

    // ql_info prints the same text.
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(QL_SUCCESS, ql_info());
    EXPECT_EQ(text, ::testing::internal::GetCapturedStdout());

    // Only the marks move: the new active device gets the brackets and the other one the dashes,
    // while the order of the lines stays.
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    const std::vector<std::string> after = lines(infoString());
    ASSERT_EQ(4u, after.size());
    EXPECT_EQ("-0- First Card, 4097 MB, CUDA Compute 8.6", after[2]);
    EXPECT_EQ("[1] Second Card, 4096 MB, CUDA Compute 7.5", after[3]);
}

// The number holds the major version times 1000 plus the minor times 10: 7050 gives 7 and 50 / 10
// = 5, hence "7.5". A minor of zero is dropped, as in 8000 to "8", except that 0 itself reads
// "0.0". The driver version is printed as the raw number.
TEST_F(DeviceInfo, RuntimeVersionText) {
    const struct {
        int version;
        const char *text;
    } cases[] = {{7050, "7.5"},   {8000, "8"},   {6050, "6.5"},
                 {12040, "12.4"}, {13000, "13"}, {0, "0.0"}};
    for (const auto &c : cases) {
        cudahost::PlatformConfig config;
        config.runtimeVersion = c.version;
        config.driverVersion = 7050;
        devtest::useMachine(config);
        EXPECT_EQ(c.text, cuda::getCUDARuntimeVersion()) << c.version;
        EXPECT_EQ(std::string("Platform: CUDA Toolkit ") + c.text +
                      ", Driver: CUDA Driver Version: 7050\n",
                  cuda::platformLine())
            << c.version;
    }
}

// Single blanks become underscores and a trailing blank disappears. Two blanks in a row end the
// name, so "Two  Blanks" leaves only "Two".
TEST_F(DeviceInfo, SummaryOfTheActiveDevice) {
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Quelor Simulated Device", "Quelor_Simulated_Device"},
        {"Trailing Blank ", "Trailing_Blank"},
        {"Two  Blanks", "Two"},
        {"Single", "Single"},
    };
    for (const auto &c : cases) {
        devtest::useDevices({device(c.name, size_t(1) << 30, 8, 6)});
        char name[64] = {}, platform[10] = {}, toolkit[64] = {}, compute[10] = {};
        ASSERT_EQ(QL_SUCCESS, ql_device_info(name, platform, toolkit, compute));
        EXPECT_STREQ(c.expected, name) << c.name;
        EXPECT_STREQ("CUDA", platform);
        EXPECT_STREQ("v13", toolkit);
        EXPECT_STREQ("8.6", compute);
    }
}

// The buffers are left uninitialised on purpose of the check: the 64 bytes must receive 63
// characters and a terminator written by the call, or the comparison would run past the name.
TEST_F(DeviceInfo, LongNameIsCutToItsBuffer) {
    devtest::useDevices({device(std::string(100, 'x'), size_t(1) << 30)});
    char name[64], platform[10], toolkit[64], compute[10];
    ASSERT_EQ(QL_SUCCESS, ql_device_info(name, platform, toolkit, compute));
    EXPECT_EQ(std::string(63, 'x'), std::string(name));
}

TEST_F(DeviceInfo, FailingRuntimeQueryIsReported) {
    devtest::useDevices({device("A", size_t(1) << 30)});
    // The manager is not built yet: the text's device count query fails.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInsufficientDriver);
    char *text = nullptr;
    EXPECT_EQ(QL_ERR_INTERNAL, ql_info_string(&text, false));
    EXPECT_EQ(nullptr, text);
    // 35 is the numeric value of cudaErrorInsufficientDriver.
    EXPECT_NE(std::string::npos, devtest::lastError().find("CUDA Error (35)"));
    // Nothing was kept of the failed attempt.
    EXPECT_EQ(QL_SUCCESS, ql_info_string(&text, false));
    ql_free_host(text);
}

#endif
