// The launches of the CUDA reductions on the host stand-in: block shapes and
// grids of one and two passes, the grid's y limit, and failed launches, which
// are reported (also in synchronous mode) and leave no temporary behind.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <memory.hpp>
#include <platform.hpp>
#include <array/reduce.hpp>

#include <cstdlib>

using namespace arraytest;
using cuda::Array;

namespace {

class ReduceLaunch : public CudaArrayTest {};

struct Shape {
    unsigned gx, gy, bx, by;
};

std::vector<Shape> launchShapes() {
    std::vector<Shape> out;
    for (const cudahost::LaunchRecord &r : cudahost::launchLog())
        out.push_back({r.grid.x, r.grid.y, r.block.x, r.block.y});
    return out;
}

bool operator==(const Shape &a, const Shape &b) {
    return a.gx == b.gx && a.gy == b.gy && a.bx == b.bx && a.by == b.by;
}
std::ostream &operator<<(std::ostream &os, const Shape &s) {
    return os << "grid " << s.gx << "x" << s.gy << " block " << s.bx << "x" << s.by;
}

// Buffers the memory manager has handed out and not been given back.
size_t buffersInUse() {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
    cuda::deviceMemoryInfo(&allocBytes, &allocBuffers, &lockBytes, &lockBuffers);
    return lockBuffers;
}

TEST_F(ReduceLaunch, OneAndTwoPassGeometry) {
    const struct {
        ql::dim4 dims;
        int dim;
        std::vector<Shape> shapes;
    } cases[] = {
        // 3 partials per row of 20000, then one block per row.
        {d4(20000, 3), 0, {{3, 3, 256, 1}, {1, 3, 256, 1}}},
        // Short rows: 16 lanes a row, 16 rows a block; rows of one element a
        // thread each, counted over dimensions 1 to 3 along grid x.
        {d4(5, 9), 0, {{1, 1, 16, 16}}},
        {d4(3, 5, 2, 3), 0, {{1, 1, 4, 64}}},
        {d4(1, 600000), 0, {{2344, 1, 1, 256}}},
        {d4(17, 9), 0, {{1, 2, 32, 8}}},
        {d4(40, 3, 300, 2), 2, {{4, 6, 32, 8}, {2, 6, 32, 8}}},
        {d4(5, 3), 1, {{1, 1, 32, 4}}},
        // Row groups beyond the grid's limit: the blocks step over the rest.
        {d4(17, 600000), 0, {{1, 65535, 32, 8}}},
    };
    for (const auto &c : cases) {
        Array<float> in = cuda::constantArray<float>(c.dims, 1.0f);
        in.eval();
        cudahost::clearLaunchLog();
        Array<float> out = cuda::reduce<ql_add_t, float, float>(in, c.dim);
        EXPECT_EQ(c.shapes, launchShapes()) << c.dims[0] << "x" << c.dims[1] << " along " << c.dim;
        const std::vector<float> values = hostValues(out);
        EXPECT_EQ(std::vector<float>(values.size(), float(c.dims[c.dim])), values);
    }
}

TEST_F(ReduceLaunch, FailedPassesAreReportedAndReleaseTheirTemporary) {
    Array<float> in = cuda::constantArray<float>(d4(20000, 3), 1.0f);
    in.eval();
    const size_t before = buffersInUse();
    for (int skip : {0, 1}) {  // the first or the second pass
        cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources, skip);
        EXPECT_EQ(QL_ERR_INTERNAL,
                  errorCodeOf([&] { cuda::reduce<ql_add_t, float, float>(in, 0); }))
            << "pass " << skip;
        cudaGetLastError();
    }
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorMemoryAllocation);
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY,
              errorCodeOf([&] { cuda::reduce_all<ql_add_t, float, float>(in); }));
    cudaGetLastError();
    EXPECT_EQ(before, buffersInUse());
    EXPECT_EQ(0, errorCodeOf([&] { cuda::reduce<ql_add_t, float, float>(in, 0); }));
}

// In synchronous mode the launcher waits for the stream, so a fault that the
// stream reports after a launch that went through is thrown there.
TEST_F(ReduceLaunch, SynchronousModeReportsStreamFaults) {
    Array<int> in = cuda::constantArray<int>(d4(40, 300), 1);
    in.eval();
    setenv("QL_SYNCHRONOUS_CALLS", "1", 1);
    cuda::testing::resetEnvironmentSwitches();
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidValue, 1);
    const int code = errorCodeOf([&] { cuda::reduce<ql_notzero_t, int, unsigned>(in, 1); });
    unsetenv("QL_SYNCHRONOUS_CALLS");
    cuda::testing::resetEnvironmentSwitches();
    EXPECT_EQ(QL_ERR_INTERNAL, code);
}

}  // namespace
#endif
