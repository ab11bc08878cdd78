// A fused element-wise kernel whose launch fails, through the stand-in's
// injected launch faults: the failure is reported with the driver's code,
// the array stays pending with nothing allocated for it, and the next
// evaluation runs.
#if __has_include(<cudahost/control.hpp>)

#include "api/api_test_util.hpp"
#include "common/entry_util.hpp"

#include <cudahost/control.hpp>

#include <ql/arith.h>
#include <ql/device.h>

#include <string>
#include <vector>

using namespace apitest;

namespace {

struct LaunchFault {
    const char *name;
    cudaError_t status;
    bool asynchronous;
};

std::ostream &operator<<(std::ostream &os, const LaunchFault &c) { return os << c.name; }

const LaunchFault kLaunchFaults[] = {
    {"OutOfResources", cudaErrorLaunchOutOfResources, false},
    {"InvalidConfiguration", cudaErrorInvalidConfiguration, false},
    {"OutOfResourcesQueued", cudaErrorLaunchOutOfResources, true},
};

class JitLaunchFault : public ::testing::TestWithParam<LaunchFault> {
  protected:
    void SetUp() override {
        saved = cudahost::currentConfig().execution;
        cudahost::ExecutionConfig execution = saved;
        execution.asynchronous = GetParam().asynchronous;
        cudahost::setExecution(execution);
    }
    void TearDown() override {
        cudahost::clearFaults();
        cudahost::setExecution(saved);
    }
    cudahost::ExecutionConfig saved;
};

}  // namespace

TEST_P(JitLaunchFault, IsReportedAndLeavesTheArrayPending) {
    const LaunchFault &c = GetParam();
    const std::vector<float> values = sequence<float>(300);
    Handle a = hostArray(values, {300});
    Handle sum;
    ASSERT_EQ(QL_SUCCESS, ql_add(sum.out(), a, a, false));
    ASSERT_FALSE(isEvaluated<float>(sum));
    const size_t inUse = qltest::usage().lockBuffers;

    cudahost::failNext(cudahost::Fault::Launch, c.status);
    EXPECT_EQ(QL_ERR_INTERNAL, ql_eval(sum));
    EXPECT_NE(std::string::npos,
              lastError().find("CU Error (" + std::to_string(int(c.status)) + ")"));
    EXPECT_FALSE(isEvaluated<float>(sum));
    EXPECT_EQ(inUse, qltest::usage().lockBuffers);  // the output buffer went back
    // A launch the driver interface refused leaves the runtime's last error
    // alone, so later launches of compiled kernels do not report it.
    EXPECT_EQ(cudaSuccess, cudaGetLastError());

    std::vector<float> twice(values.size());
    for (size_t i = 0; i < values.size(); i++) twice[i] = 2 * values[i];
    EXPECT_EQ(twice, readBack<float>(sum));
}

INSTANTIATE_TEST_SUITE_P(Faults, JitLaunchFault, ::testing::ValuesIn(kLaunchFaults),
                         [](const auto &info) { return std::string(info.param.name); });

#endif
