// The clFFT plans: five per device slot in the device cache, replaced first
// in, first out, keys that tell layouts apart, one record per slot and the
// status texts. (The cache's failure rules are the device cache's, tested
// on the host in test/core.)
#include "opencl_test_util.hpp"
#include "common/entry_util.hpp"

#include <core/err_common.hpp>
#include <platform.hpp>
#include <signal/clfft_plans.hpp>

#include <quelor.h>
#include <ql/opencl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dense in-place complex transform of rank 1 of n points; the batch tells
// requests apart.
size_t planFor(size_t n, size_t batch, clfftPrecision precision = CLFFT_SINGLE) {
    size_t lengths[1] = {n}, strides[1] = {1};
    size_t plan = 0;
    opencl::find_clfft_plan(plan, CLFFT_COMPLEX_INTERLEAVED, CLFFT_COMPLEX_INTERLEAVED, CLFFT_1D,
                            lengths, strides, n, strides, n, precision, batch);
    return plan;
}

std::string keyFor(size_t n, size_t batch, int precision = 1) {
    const std::string l = std::to_string(n);
    return "1:1:1:" + l + ":1:" + l + ":1:" + l + ":" + std::to_string(precision) + ":" +
           std::to_string(batch);
}

bool cached(const std::string &key) {
    return opencl::clfftPlans().find(opencl::activeDeviceIndex(), key) != nullptr;
}

TEST(ClfftPlanner, HitsAndFirstInFirstOutReplacement) {
    ASSERT_EQ(QL_SUCCESS, ql_init());
    // Five new plans fill the slot's cache, whatever it held before.
    std::vector<size_t> plans;
    for (size_t b = 1001; b <= 1005; b++) plans.push_back(planFor(16, b));
    for (size_t b = 1001; b <= 1005; b++) EXPECT_TRUE(cached(keyFor(16, b))) << b;
    EXPECT_EQ(plans[0], planFor(16, 1001));
    // The sixth replaces the first; the first again replaces the second.
    planFor(16, 1006);
    EXPECT_FALSE(cached(keyFor(16, 1001)));
    planFor(16, 1001);
    EXPECT_TRUE(cached(keyFor(16, 1001)));
    EXPECT_FALSE(cached(keyFor(16, 1002)));
    // Precision alone makes another key.
    planFor(16, 1001, CLFFT_DOUBLE);
    EXPECT_TRUE(cached(keyFor(16, 1001, 2)));
    EXPECT_FALSE(cached(keyFor(16, 1003)));
    EXPECT_EQ(5u, opencl::clfftPlans().size(opencl::activeDeviceIndex()));
}

// A second context on the device is another device slot with its own record.
TEST(ClfftPlanner, OneRecordPerDeviceSlot) {
    ASSERT_EQ(QL_SUCCESS, ql_init());
    cl_device_id device = nullptr;
    ASSERT_EQ(QL_SUCCESS, qlcl_get_device_id(&device));
    cl_int status = 0;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
    ASSERT_EQ(CL_SUCCESS, status);
    const size_t onFirst = planFor(64, 3000);
    const opencl::clFFTPlanner *first = &opencl::activeClfftPlanner();
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
    const opencl::clFFTPlanner *second = &opencl::activeClfftPlanner();
    EXPECT_NE(first, second);
    EXPECT_NE(onFirst, planFor(64, 3000));
    // A transform on the user's context runs there.
    const std::vector<float> ones(16, 1.f);
    const dim_t n[1] = {16};
    ql_array in = nullptr, out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&in, ones.data(), 1, n, f32));
    ASSERT_EQ(QL_SUCCESS, ql_fft(&out, in, 1.0, 0));
    std::vector<float> values(32);
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(values.data(), out));
    EXPECT_FLOAT_EQ(16.f, values[0]);
    ql_release_array(in);
    ql_release_array(out);
    opencl::setDevice(0);
    EXPECT_EQ(onFirst, planFor(64, 3000));
    EXPECT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
    clReleaseContext(context);
}

TEST(ClfftPlanner, StatusTexts) {
    EXPECT_STREQ("Success", opencl::clfftErrorString(0));
    EXPECT_STREQ("Invalid plan", opencl::clfftErrorString(4102));
    EXPECT_STREQ("Device does not support double precision", opencl::clfftErrorString(4103));
    EXPECT_STREQ("Invalid Value", opencl::clfftErrorString(-30));
    EXPECT_STREQ("Unknown error", opencl::clfftErrorString(-20));
    EXPECT_STREQ("Unknown error", opencl::clfftErrorString(4106));
}

}  // namespace
