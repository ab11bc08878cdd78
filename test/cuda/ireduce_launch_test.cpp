// The launches of the CUDA minimum and maximum with index on the host
// stand-in: which kernel takes a line (one thread per short line, the block
// tree for long ones), the block shapes and grids of one and two passes and
// of the whole-array pass, the grid's y limit, and failed passes, which are
// reported and leave no temporary behind.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <array/ireduce.hpp>
#include <memory.hpp>

#include <string>
#include <vector>

using namespace arraytest;
using cuda::Array;

namespace {

class IReduceLaunch : public CudaArrayTest {};

struct Launch {
    std::string kernel;  // ireduce_line_kernel, ireduce_first_kernel, ireduce_dim_kernel
    unsigned gx, gy, bx, by;
};

bool operator==(const Launch &a, const Launch &b) {
    return a.kernel == b.kernel && a.gx == b.gx && a.gy == b.gy && a.bx == b.bx && a.by == b.by;
}
std::ostream &operator<<(std::ostream &os, const Launch &l) {
    return os << l.kernel << " grid " << l.gx << "x" << l.gy << " block " << l.bx << "x" << l.by;
}

std::vector<Launch> launches() {
    std::vector<Launch> out;
    for (const cudahost::LaunchRecord &r : cudahost::launchLog()) {
        std::string family = "other";
        for (const char *k : {"ireduce_line_kernel", "ireduce_first_kernel", "ireduce_dim_kernel"})
            if (r.kernel.find(k) != std::string::npos) family = k;
        out.push_back({family, r.grid.x, r.grid.y, r.block.x, r.block.y});
    }
    return out;
}

size_t buffersInUse() {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
    cuda::deviceMemoryInfo(&allocBytes, &allocBuffers, &lockBytes, &lockBuffers);
    return lockBuffers;
}

// 1 everywhere but 0 at the last position of every line along dim: the
// minimum of each line is there.
Array<float> lastIsSmallest(const ql::dim4 &dims, int dim) {
    std::vector<float> data(static_cast<size_t>(dims.elements()), 1.0f);
    dim_t stride = 1;
    for (int k = 0; k < dim; k++) stride *= dims[k];
    for (size_t i = 0; i < data.size(); i++)
        if ((dim_t(i) / stride) % dims[dim] == dims[dim] - 1) data[i] = 0.0f;
    return cuda::arrayFromHostData(dims, data.data());
}

TEST_F(IReduceLaunch, KernelAndGeometryFollowTheLineLength) {
    const char *line = "ireduce_line_kernel";
    const char *first = "ireduce_first_kernel";
    const char *other = "ireduce_dim_kernel";
    const struct {
        ql::dim4 dims;
        int dim;
        std::vector<Launch> launches;
    } cases[] = {
        // Lines of up to 32 positions: one thread per output element.
        {d4(32, 5), 0, {{line, 1, 1, 256, 1}}},
        {d4(5, 20, 3), 1, {{line, 1, 1, 256, 1}}},
        {d4(33, 5), 0, {{first, 1, 2, 64, 4}}},
        {d4(8192, 2), 0, {{first, 1, 2, 256, 1}}},
        // Two partials per row, then one block per row.
        {d4(8193, 2), 0, {{first, 2, 2, 256, 1}, {first, 1, 2, 256, 1}}},
        {d4(40, 256), 1, {{other, 2, 1, 32, 8}}},
        {d4(40, 257), 1, {{other, 2, 2, 32, 8}, {other, 2, 1, 32, 8}}},
        {d4(3, 2, 300), 2, {{other, 2, 2, 32, 8}, {other, 1, 2, 32, 8}}},
        {d4(3, 2, 2, 600), 3, {{other, 2, 6, 32, 8}, {other, 2, 2, 32, 8}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.dims[0]) + "x" + std::to_string(c.dims[1]) + "x" +
                     std::to_string(c.dims[2]) + "x" + std::to_string(c.dims[3]) + " along " +
                     std::to_string(c.dim));
        Array<float> in = lastIsSmallest(c.dims, c.dim);
        ql::dim4 odims = c.dims;
        odims[c.dim] = 1;
        Array<float> out = cuda::emptyArray<float>(odims);
        Array<unsigned> at = cuda::emptyArray<unsigned>(odims);
        cudahost::clearLaunchLog();
        cuda::ireduce<ql_min_t, float>(out, at, in, c.dim);
        EXPECT_EQ(c.launches, launches());
        EXPECT_EQ(std::vector<float>(size_t(odims.elements()), 0.0f), hostValues(out));
        EXPECT_EQ(std::vector<unsigned>(size_t(odims.elements()), unsigned(c.dims[c.dim] - 1)),
                  hostValues(at));
    }
}

TEST_F(IReduceLaunch, WholeArrayPassGeometry) {
    const char *first = "ireduce_first_kernel";
    // Small contiguous arrays are finished on the host; larger ones after one
    // pass into 8192-element partials.
    for (const auto &c : std::vector<std::pair<dim_t, std::vector<Launch>>>{
             {4096, {}}, {4097, {{first, 1, 1, 256, 1}}}, {20000, {{first, 3, 1, 256, 1}}}}) {
        Array<float> in = lastIsSmallest(d4(c.first), 0);
        cudahost::clearLaunchLog();
        unsigned at = 0;
        EXPECT_EQ(0.0f, (cuda::ireduce_all<ql_min_t, float>(&at, in)));
        EXPECT_EQ(unsigned(c.first - 1), at);
        EXPECT_EQ(c.second, launches()) << c.first << " elements";
    }
    // A 10 x 500 view of rows 20 apart is not contiguous: 32-wide rows, one
    // partial per row, made linear on the host. Element (3, 7) is the
    // minimum, at linear position 73.
    std::vector<float> data(20 * 500, 1.0f);
    data[3 + 7 * 20] = -1.0f;
    Array<float> base = cuda::arrayFromHostData(d4(20, 500), data.data());
    Array<float> view = cuda::subArray(base, {seq(0, 9), span()});
    cudahost::clearLaunchLog();
    unsigned at = 0;
    EXPECT_EQ(-1.0f, (cuda::ireduce_all<ql_min_t, float>(&at, view)));
    EXPECT_EQ(73u, at);
    EXPECT_EQ((std::vector<Launch>{{first, 1, 63, 32, 8}}), launches());
}

// More row groups than grid y holds: the blocks step over the rest.
TEST_F(IReduceLaunch, RowGroupsBeyondTheGridLimit) {
    const ql::dim4 dims = d4(1, 65537, 33);
    Array<float> in = lastIsSmallest(dims, 2);
    Array<float> out = cuda::emptyArray<float>(d4(1, 65537));
    Array<unsigned> at = cuda::emptyArray<unsigned>(d4(1, 65537));
    cudahost::clearLaunchLog();
    cuda::ireduce<ql_max_t, float>(out, at, in, 2);
    EXPECT_EQ((std::vector<Launch>{{"ireduce_dim_kernel", 1, 65535, 32, 8}}), launches());
    EXPECT_EQ(std::vector<float>(65537, 1.0f), hostValues(out));
    EXPECT_EQ(std::vector<unsigned>(65537, 0u), hostValues(at));
}

TEST_F(IReduceLaunch, FailedPassesAreReportedAndReleaseTheirTemporaries) {
    Array<float> rows = lastIsSmallest(d4(20000, 3), 0);
    Array<float> cols = lastIsSmallest(d4(40, 300), 1);
    const size_t before = buffersInUse();
    for (int skip : {0, 1}) {  // the first or the second pass
        for (int dim : {0, 1}) {
            Array<float> &in = dim == 0 ? rows : cols;
            ql::dim4 odims = in.dims();
            odims[dim] = 1;
            Array<float> out = cuda::emptyArray<float>(odims);
            Array<unsigned> at = cuda::emptyArray<unsigned>(odims);
            cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources, skip);
            EXPECT_EQ(QL_ERR_INTERNAL,
                      errorCodeOf([&] { cuda::ireduce<ql_min_t, float>(out, at, in, dim); }))
                << "pass " << skip << " along " << dim;
            cudaGetLastError();
        }
    }
    unsigned at = 7;
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorMemoryAllocation);
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY,
              errorCodeOf([&] { cuda::ireduce_all<ql_max_t, float>(&at, rows); }));
    EXPECT_EQ(7u, at);
    cudaGetLastError();
    EXPECT_EQ(before, buffersInUse());
    EXPECT_EQ(0.0f, (cuda::ireduce_all<ql_min_t, float>(&at, rows)));
    EXPECT_EQ(59999u, at);  // the last of three equal minima
}

}  // namespace
#endif
