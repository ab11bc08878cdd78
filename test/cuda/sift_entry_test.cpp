// The CUDA backend's non-free detector entry: it reports the absent module
// for both instances and either detector, touching no output, allocating
// nothing and launching nothing.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include "common/sift_entry_checks.hpp"

namespace {

class SiftEntry : public arraytest::CudaArrayTest {};

TEST_F(SiftEntry, ReportsTheAbsentModuleAndDoesNoWork) {
    qltest::expectSiftEntryRefusesEveryCall();
    for (const cudahost::LaunchRecord &r : cudahost::launchLog())
        EXPECT_EQ(std::string::npos, r.kernel.find("sift")) << r.kernel;
}

}  // namespace
#endif
