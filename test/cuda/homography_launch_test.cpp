// The launch of the homography fit on the host stand-in: one row of 16
// threads per candidate and blocks of 16 candidates along grid y, folded into
// grid x once more than 1048560 candidates need more than 65535 blocks. The
// grid is read from the launch log of a launch that an injected fault stops
// before it runs: fitting a million candidates on the stand-in takes far too
// long, and the fold itself is the launch helper's (launch_helper_test.cpp).
#include "array_test_util.hpp"

#include <vision/homography.hpp>

#include <cstdint>

using namespace arraytest;
using cuda::Array;

namespace {

class HomographyLaunch : public CudaArrayTest {};

TEST_F(HomographyLaunch, FoldsTheCandidateBlocksPastTheGridLimit) {
    struct Case {
        unsigned candidates;
        dim3 grid;
    };
    for (const Case &c : {Case{1048560, dim3(1, 65535, 1)}, Case{1048577, dim3(2, 32769, 1)}}) {
        SCOPED_TRACE(c.candidates);
        Array<float> H = cuda::emptyArray<float>(ql::dim4(9, c.candidates, 1, 1));
        Array<float> picks = cuda::emptyArray<float>(ql::dim4(4, c.candidates, 1, 1));
        Array<float> points = cuda::emptyArray<float>(ql::dim4(4, 1, 1, 1));
        cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources);
        EXPECT_THROW(cuda::kernel::buildHomographies<float>(H, points, points, points, points,
                                                            picks, c.candidates, 4),
                     common::QlError);
        const cudahost::LaunchRecord *last = cudahost::lastLaunch();
        ASSERT_NE(nullptr, last);
        EXPECT_EQ(c.grid.x, last->grid.x);
        EXPECT_EQ(c.grid.y, last->grid.y);
        EXPECT_EQ(c.grid.z, last->grid.z);
        EXPECT_EQ(16u, last->block.x);
        EXPECT_EQ(16u, last->block.y);
        // The blocks of the logical grid cover every candidate.
        EXPECT_GE(uint64_t(last->grid.x) * last->grid.y * 16, c.candidates);
    }
}

}  // namespace
