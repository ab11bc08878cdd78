// The CUDA scans and where on the host stand-in: launch failures in both
// launch-check modes, the release of temporaries on failure, and the inputs
// answered without a launch.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include "common/entry_util.hpp"
#include "common/scoped_env.hpp"

#include <platform.hpp>
#include <array/scan.hpp>
#include <array/where.hpp>

using namespace arraytest;
using cuda::Array;

namespace {

Array<float> scanFloat(const Array<float> &in, int dim) {
    return cuda::scan<ql_add_t, float, float>(in, dim);
}
Array<int> scanInt(const Array<int> &in, int dim) {
    return cuda::scan<ql_add_t, int, int>(in, dim);
}

class ScanTest : public CudaArrayTest {
  protected:
    void TearDown() override {
        cuda::testing::resetEnvironmentSwitches();
        CudaArrayTest::TearDown();
    }
};

// Every pass of a three-pass scan and of where, refused by the runtime,
// fails the call with the status's code, whether the check peeks at the
// launch or synchronises the stream: a launch that never started leaves the
// stream's status clean. The temporaries go back to the memory manager.
TEST_F(ScanTest, ARefusedLaunchFailsTheCallInBothModes) {
    const std::vector<float> values = sequence<float>(20000);
    for (const char *sync : {"0", "1"}) {
        qltest::ScopedEnv env("QL_SYNCHRONOUS_CALLS", sync);
        cuda::testing::resetEnvironmentSwitches();
        Array<float> in = cuda::arrayFromHostData<float>(d4(20000), values.data());
        const qltest::Usage before = qltest::usage();
        // scan: first pass, totals pass, broadcast; where: counting pass,
        // flat scan, index kernel.
        for (int skip = 0; skip < 3; skip++) {
            cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources, skip);
            EXPECT_EQ(QL_ERR_INTERNAL, errorCodeOf([&] { scanFloat(in, 0); }))
                << "scan pass " << skip << ", synchronous " << sync;
            cudaGetLastError();
            cudahost::failNext(cudahost::Fault::Launch, cudaErrorMemoryAllocation, skip);
            EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, errorCodeOf([&] { cuda::where(in); }))
                << "where pass " << skip << ", synchronous " << sync;
            cudaGetLastError();
            EXPECT_EQ(before.lockBytes, qltest::usage().lockBytes) << "pass " << skip;
        }
    }
}

TEST_F(ScanTest, InputsWithoutElementsLaunchNothing) {
    Array<int> empty = cuda::emptyArray<int>(d4(0, 4));
    cudahost::clearLaunchLog();
    const Array<int> scanned = scanInt(empty, 1);
    EXPECT_EQ(d4(0, 4), scanned.dims());
    EXPECT_EQ(d4(0), cuda::where(empty).dims());
    EXPECT_TRUE(cudahost::launchLog().empty());
}

TEST_F(ScanTest, RefusesADimensionOutsideZeroToThree) {
    Array<int> in = cuda::emptyArray<int>(d4(3, 4));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, errorCodeOf([&] { scanInt(in, 4); }));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, errorCodeOf([&] { scanInt(in, -1); }));
}

}  // namespace
#endif
