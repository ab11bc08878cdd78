// The cuFFT plans in the device cache: five per device replaced first in,
// first out, keys of the transforms' layouts, one table per device, a held
// plan that outlives its replacement, a failed creation that leaves the
// cache usable, and the texts of the result codes.
#include "device_fixture.hpp"

#include <signal/cufft_plans.hpp>

#include <quelor.h>

#ifndef QL_CUDA_TOOLKIT_BUILD
#include <cudahost/cufft_control.hpp>
#endif

#include <memory>
#include <string>
#include <vector>

namespace {

using devtest::SimulatedMachine;

// A complex transform of rank 1 of n points, the batch telling requests apart.
int planFor(int n, int batch = 1) {
    int sizes[1] = {n}, embed[1] = {n};
    int plan = 0;
    cuda::find_cufft_plan(plan, 1, sizes, embed, 1, n, embed, 1, n, CUFFT_C2C, batch);
    return plan;
}

std::string keyFor(int n, int batch = 1) {
    return "1:" + std::to_string(n) + ":" + std::to_string(n) + ":1:" + std::to_string(n) + ":" +
           std::to_string(n) + ":1:" + std::to_string(n) + ":41:" + std::to_string(batch);
}

class CufftPlanCache : public SimulatedMachine {
  protected:
    void SetUp() override {
        devtest::useTwoDevices();
        ASSERT_EQ(QL_SUCCESS, ql_init());
    }
};

// Whether the active device's cache holds a plan for key.
bool cached(const std::string &key) {
    int device = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_device(&device));
    return cuda::cufftPlans().find(device, key) != nullptr;
}

TEST_F(CufftPlanCache, HitsAndFirstInFirstOutReplacement) {
    std::vector<int> plans;
    for (int i = 0; i < 5; i++) plans.push_back(planFor(64, i + 1));
    for (int i = 0; i < 5; i++) EXPECT_TRUE(cached(keyFor(64, i + 1))) << i;
    // A repeat is the same plan and moves nothing.
    const common::CacheStats before = cuda::cufftPlans().stats(0);
    EXPECT_EQ(plans[0], planFor(64, 1));
    EXPECT_EQ(before.hits + 1, cuda::cufftPlans().stats(0).hits);
    EXPECT_EQ(5u, cuda::cufftPlans().size(0));
    // The sixth replaces the first made, the seventh the second; the first
    // request, used after the fifth, then gets a new plan in place of the
    // third.
    planFor(64, 6);
    EXPECT_FALSE(cached(keyFor(64, 1)));
    planFor(64, 7);
    EXPECT_FALSE(cached(keyFor(64, 2)));
    planFor(64, 1);
    EXPECT_FALSE(cached(keyFor(64, 3)));
    for (int batch : {1, 4, 5, 6, 7}) EXPECT_TRUE(cached(keyFor(64, batch))) << batch;
    EXPECT_EQ(5u, cuda::cufftPlans().size(0));
#ifndef QL_CUDA_TOOLKIT_BUILD
    // The replaced plans were destroyed.
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftSetStream(plans[0], nullptr));
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftSetStream(plans[1], nullptr));
#endif
}

// A transform holds its plan until it has been issued: a replacement made
// meanwhile destroys the plan only once the transform lets it go.
TEST_F(CufftPlanCache, AHeldPlanOutlivesItsReplacement) {
    int sizes[1] = {64}, embed[1] = {64};
    std::shared_ptr<cuda::CufftPlan> held =
        cuda::obtain_cufft_plan(1, sizes, embed, 1, 64, embed, 1, 64, CUFFT_C2C, 1);
    for (int i = 2; i <= 6; i++) planFor(64, i);
    EXPECT_FALSE(cached(keyFor(64, 1)));
#ifndef QL_CUDA_TOOLKIT_BUILD
    const cufftHandle handle = held->handle();
    EXPECT_EQ(CUFFT_SUCCESS, cufftSetStream(handle, nullptr));
    held.reset();
    EXPECT_EQ(CUFFT_INVALID_PLAN, cufftSetStream(handle, nullptr));
#endif
}

TEST_F(CufftPlanCache, TransformsShareOnePlanPerLayout) {
    const std::vector<float> x(100 * 4, 1.f);
    const dim_t dims[2] = {100, 4};
    ql_array real = nullptr, spectrum = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&real, x.data(), 2, dims, f32));
    // The forward transform and the inverse one in place share the plan of
    // the key the layout gives.
    ASSERT_EQ(QL_SUCCESS, ql_fft(&spectrum, real, 1.0, 0));
    EXPECT_TRUE(cached("1:100:100:1:100:100:1:100:41:4"));
    ASSERT_EQ(QL_SUCCESS, ql_ifft_inplace(spectrum, 0.01));
    ASSERT_EQ(QL_SUCCESS, ql_fft_inplace(spectrum, 1.0));
    EXPECT_EQ(1u, cuda::cufftPlans().stats(0).builds);
    ql_array half = nullptr, back = nullptr;
    const std::vector<float> y(8 * 6, 1.f);
    const dim_t rdims[2] = {8, 6};
    ql_array small = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&small, y.data(), 2, rdims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_fft2_r2c(&half, small, 1.0, 0, 0));
    EXPECT_TRUE(cached("2:6:8:6:8:1:48:6:5:1:30:42:1"));
    ASSERT_EQ(QL_SUCCESS, ql_fft2_c2r(&back, half, 1.0, false));
    EXPECT_TRUE(cached("2:6:8:6:5:1:30:6:8:1:48:44:1"));
    EXPECT_EQ(3u, cuda::cufftPlans().stats(0).builds);
    for (ql_array a : {real, spectrum, small, half, back}) ql_release_array(a);
}

TEST_F(CufftPlanCache, OneRecordPerDevice) {
    const int first = planFor(32);
    ASSERT_EQ(QL_SUCCESS, ql_set_device(1));
    EXPECT_FALSE(cached(keyFor(32)));
    const int other = planFor(32);
    EXPECT_NE(first, other);
    EXPECT_TRUE(cached(keyFor(32)));
    // The plan of device 1 runs on device 1's stream: a transform there works.
    const std::vector<float> x(32, 1.f);
    const dim_t n[1] = {32};
    ql_array in = nullptr, out = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&in, x.data(), 1, n, f32));
    ASSERT_EQ(QL_SUCCESS, ql_fft(&out, in, 1.0, 0));
    std::vector<float> values(64);
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(values.data(), out));
    EXPECT_FLOAT_EQ(32.f, values[0]);
    ql_release_array(in);
    ql_release_array(out);
    ASSERT_EQ(QL_SUCCESS, ql_set_device(0));
    EXPECT_EQ(first, planFor(32));
}

#ifndef QL_CUDA_TOOLKIT_BUILD
// A creation that fails twice throws 998 after the oldest plan has made
// room: nothing is cached for it, and the cache goes on working. A creation
// that fails once succeeds on the retry.
TEST_F(CufftPlanCache, FailedCreationLeavesTheCacheUsable) {
    for (int i = 0; i < 5; i++) planFor(16, i + 1);
    const long made = cudahost::fft::plansMade();
    cudahost::fft::failNextPlan(CUFFT_ALLOC_FAILED);
    planFor(16, 6);
    EXPECT_EQ(made + 1, cudahost::fft::plansMade());
    EXPECT_TRUE(cached(keyFor(16, 6)));
    EXPECT_FALSE(cached(keyFor(16, 1)));

    try {
        // A size of 0 fails both attempts.
        int sizes[1] = {0};
        int plan = -5;
        cuda::find_cufft_plan(plan, 1, sizes, nullptr, 1, 0, nullptr, 1, 0, CUFFT_C2C, 1);
        ADD_FAILURE() << "no error";
    } catch (const common::QlError &e) {
        EXPECT_EQ(QL_ERR_INTERNAL, e.errorCode());
        EXPECT_STREQ("cuFFT Error (8): cuFFT: invalid size parameters passed\n", e.what());
    }
    EXPECT_FALSE(cached(keyFor(16, 2)));
    EXPECT_EQ(4u, cuda::cufftPlans().size(0));
    EXPECT_EQ(1u, cuda::cufftPlans().stats(0).failures);
    planFor(16, 2);  // the evicted request comes back without evicting another
    for (int batch = 2; batch <= 6; batch++) EXPECT_TRUE(cached(keyFor(16, batch))) << batch;
}
#endif

TEST(CufftErrorString, Texts) {
    EXPECT_STREQ("cuFFT: success", cuda::cufftErrorString(0));
    EXPECT_STREQ("cuFFT: invalid plan handle passed", cuda::cufftErrorString(1));
    EXPECT_STREQ("cuFFT: invalid size parameters passed", cuda::cufftErrorString(8));
    EXPECT_STREQ("cuFFT: license error", cuda::cufftErrorString(15));
    EXPECT_STREQ("cuFFT: unknown error", cuda::cufftErrorString(16));
    EXPECT_STREQ("cuFFT: unknown error", cuda::cufftErrorString(-1));
}

}  // namespace
