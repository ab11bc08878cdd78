// Array handles on a machine of two simulated CUDA devices: the device check
// of the entry points, releases from another device, and the sample
// operation's launch geometry.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"

#include <cudahost/control.hpp>

#include <ql/array.h>
#include <ql/device.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class TwoDevices : public devtest::TwoDeviceMachine {
  protected:
    // Makes a vector as long as values on the active device; the caller releases it. The check is
    // an EXPECT because an ASSERT can't be used in a function that returns a value.
    ql_array floats(std::vector<float> values) {
        const dim_t dims[] = {static_cast<dim_t>(values.size())};
        ql_array arr = nullptr;
        EXPECT_EQ(QL_SUCCESS, ql_create_array(&arr, values.data(), 1, dims, f32));
        return arr;
    }
};

}  // namespace

TEST_F(TwoDevices, EntryPointsRefuseAnArrayOfAnotherDevice) {
    ASSERT_EQ(0, devtest::activeDevice());
    const std::vector<float> values = {1, 2, 3, 4};
    ql_array arr = floats(values);
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));

    float data[4] = {};
    ql_array out = nullptr;
    int count = 0;
    dim_t offset = 0, s[4];
    bool flag = false;
    void *ptr = nullptr;
    // The lambdas capture by reference and share the output variables, so out still being null
    // after the loop covers the copy, the retain and the sample operation together.
    const struct {
        const char *name;
        std::function<ql_err()> call;
    } refused[] = {
        {"ql_get_data_ptr", [&] { return ql_get_data_ptr(data, arr); }},
        {"ql_write_array", [&] { return ql_write_array(arr, data, sizeof(data), qlHost); }},
        {"ql_copy_array", [&] { return ql_copy_array(&out, arr); }},
        {"ql_retain_array", [&] { return ql_retain_array(&out, arr); }},
        {"ql_get_data_ref_count", [&] { return ql_get_data_ref_count(&count, arr); }},
        {"ql_get_offset", [&] { return ql_get_offset(&offset, arr); }},
        {"ql_get_strides", [&] { return ql_get_strides(&s[0], &s[1], &s[2], &s[3], arr); }},
        {"ql_is_linear", [&] { return ql_is_linear(&flag, arr); }},
        {"ql_is_owner", [&] { return ql_is_owner(&flag, arr); }},
        {"ql_get_raw_ptr", [&] { return ql_get_raw_ptr(&ptr, arr); }},
        {"ql_example_function", [&] { return ql_example_function(&out, arr, QL_SOMEENUM_ALL); }},
    };
    const std::string lastLine = "\nInput Array not created on current device\n";
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QL_ERR_WRONG_DEVICE, c.call());
        const std::string text = devtest::lastError();
        // Must stop the test on a shorter text: the subtraction below would wrap around and substr
        // would throw.
        ASSERT_GE(text.size(), lastLine.size());
        EXPECT_EQ(lastLine, text.substr(text.size() - lastLine.size()));
    }
    EXPECT_EQ(nullptr, out);

    // The queries still answer.
    dim_t elements = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_elements(&elements, arr));
    EXPECT_EQ(4, elements);
    EXPECT_EQ(QL_SUCCESS, ql_is_vector(&flag, arr));
    EXPECT_TRUE(flag);

    // A release from another device succeeds and keeps that device active.
    EXPECT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(1, devtest::activeDevice());
}

TEST_F(TwoDevices, ReleaseReturnsTheBufferToItsOwnDevice) {
    const size_t before = devtest::usage().lockBytes;
    ql_array arr = floats(std::vector<float>(256, 1.0f));
    // A lower bound of 1024 bytes, since the buffer may be larger than what was asked for.
    EXPECT_GE(devtest::usage().lockBytes, before + 256 * sizeof(float));
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    // The baseline of device 1: the release must leave it unchanged, and the bytes must come off
    // device 0's count, which is read after switching back.
    const size_t otherBefore = devtest::usage().lockBytes;
    ASSERT_EQ(QL_SUCCESS, ql_release_array(arr));
    EXPECT_EQ(otherBefore, devtest::usage().lockBytes);
    ASSERT_EQ(QL_SUCCESS, ql_set_device(0));
    EXPECT_EQ(before, devtest::usage().lockBytes);
}

TEST_F(TwoDevices, ArraysOfEachDeviceWorkWhileTheirDeviceIsActive) {
    ql_array first = floats({1, 2});
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    ql_array second = floats({3, 4, 5});
    int id = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_device_id(&id, first));
    EXPECT_EQ(0, id);
    EXPECT_EQ(QL_SUCCESS, ql_get_device_id(&id, second));
    EXPECT_EQ(1, id);

    ql_array copy = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_copy_array(&copy, second));
    float data[3] = {};
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(data, copy));
    EXPECT_EQ((std::vector<float>{3, 4, 5}), std::vector<float>(data, data + 3));
    // copy still holds the handle made above and is released below, so this check relies on the
    // refused call leaving it alone.
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_copy_array(&copy, first));

    EXPECT_EQ(QL_SUCCESS, ql_release_array(first));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(second));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(copy));
    EXPECT_EQ(1, devtest::activeDevice());
}

TEST(HandlesSample, LaunchesSixteenBySixteenBlocksOverTheFirstTwoDimensions) {
    const dim_t dims[] = {17, 5, 3};
    ql_array in = nullptr, out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(&in, 3, dims, f32));
    // Cleared after the input is made, so that the record read below can only come from the sample
    // operation.
    cudahost::clearLaunchLog();
    ASSERT_EQ(QL_SUCCESS, ql_example_function(&out, in, QL_SOMEENUM_ALL));
    const cudahost::LaunchRecord *launch = cudahost::lastLaunch();
    ASSERT_NE(nullptr, launch);
    EXPECT_NE(std::string::npos, launch->kernel.find("exampleFuncKernel"));
    // 17 elements need two blocks of 16 and 5 need one; the third dimension of 3 adds no blocks
    // along z.
    EXPECT_EQ(2u, launch->grid.x);
    EXPECT_EQ(1u, launch->grid.y);
    EXPECT_EQ(1u, launch->grid.z);
    EXPECT_EQ(16u, launch->block.x);
    EXPECT_EQ(16u, launch->block.y);
    EXPECT_EQ(1u, launch->block.z);
    EXPECT_EQ(QL_SUCCESS, ql_release_array(in));
    EXPECT_EQ(QL_SUCCESS, ql_release_array(out));
}

TEST(HandlesSample, AFailedLaunchIsReportedAndMakesNoHandle) {
    const dim_t dims[] = {4, 4};
    ql_array in = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(&in, 2, dims, f64));
    // Set once the input exists, so that the fault meets the sample operation's launch.
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources);
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INTERNAL, ql_example_function(&out, in, QL_SOMEENUM_ALL));
    EXPECT_EQ(nullptr, out);
    EXPECT_NE(std::string::npos, devtest::lastError().find("CUDA Error ("));
    // Keeps a fault that was not used up from reaching later launches.
    cudahost::clearFaults();
    EXPECT_EQ(QL_SUCCESS, ql_release_array(in));
}

#endif
