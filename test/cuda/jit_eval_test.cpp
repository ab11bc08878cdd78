// Evaluation of expression trees on the stand-in: launch geometry, the
// per-device kernel cache, values, and the faults of the evaluation path.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "device_fixture.hpp"
#include "jit_test_util.hpp"
#include "common/scoped_env.hpp"

#include <cuda_jit_host.h>
#include <core/err_common.hpp>
#include <jit/compile.hpp>
#include <jit/complex_divide.hpp>
#include <types.hpp>
#include <jit/jit.hpp>
#include <jit/kernel_text.hpp>
#include <tables/optypes.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

using namespace jittest;

struct GeometryCase {
    dim_t dims[4];
    bool linear;
    unsigned grid[3];
    unsigned block[2];
    int blkx, blky;
};

TEST(JitLaunchGeometry, Cases) {
    const GeometryCase cases[] = {
        {{1000000, 1, 1, 1}, true, {3907, 1, 1}, {256, 1}, 3907, 1},
        {{1 << 24, 1, 1, 1}, true, {32768, 2, 1}, {256, 1}, 32768, 2},
        {{1, 1, 1, 1}, true, {1, 1, 1}, {256, 1}, 1, 1},
        {{100, 50, 3, 2}, false, {12, 14, 1}, {32, 8}, 4, 7},
        {{10, 1, 1, 1}, false, {1, 1, 1}, {32, 8}, 1, 1},
        // A y extent past 65535 is folded over z.
        {{1, 8, 1, 70000}, false, {1, 65535, 2}, {32, 8}, 1, 1},
        {{1, 600000, 1, 1}, false, {1, 65535, 2}, {32, 8}, 1, 75000},
    };
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.dims[0] << "x" << c.dims[1] << "x" << c.dims[2] << "x" << c.dims[3]
                     << (c.linear ? " linear" : " general"));
        const cuda::JitGeometry g = cuda::jitLaunchGeometry(c.dims, c.linear);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g.grid[i], c.grid[i]) << "grid " << i;
        EXPECT_EQ(g.block[0], c.block[0]);
        EXPECT_EQ(g.block[1], c.block[1]);
        EXPECT_EQ(g.blkx, c.blkx);
        EXPECT_EQ(g.blky, c.blky);
    }
}

TEST(JitLaunchGeometry, OutputDimensionCount) {
    const dim_t a[4] = {10, 1, 1, 1}, b[4] = {10, 1, 5, 1}, c[4] = {1, 1, 1, 1},
                d[4] = {2, 3, 4, 5};
    EXPECT_EQ(cuda::jitOutputDims(a), 1);
    EXPECT_EQ(cuda::jitOutputDims(b), 3);
    EXPECT_EQ(cuda::jitOutputDims(c), 0);
    EXPECT_EQ(cuda::jitOutputDims(d), 4);
}

TEST(JitDivideComplex, ByReal) {
    const double2 z = cuda::divideComplexByReal(make_double2(3, -6), 3.0);
    EXPECT_EQ(z.x, 1.0);
    EXPECT_EQ(z.y, -2.0);
    const float2 f = cuda::divideComplexByReal(make_float2(1.0f, 3.0f), 3.0);
    EXPECT_EQ(f.x, (float)(1.0 / 3.0));  // divided in double, then narrowed
    EXPECT_EQ(f.y, 1.0f);
}

class JitEval : public devtest::SimulatedMachine {
  protected:
    template <typename T>
    static cuda::Param<T> output(DeviceVector<T> &v, dim_t d0, dim_t d1 = 1, dim_t d2 = 1,
                                 dim_t d3 = 1) {
        v.assign(static_cast<size_t>(d0 * d1 * d2 * d3), T{});
        const dim_t dims[4] = {d0, d1, d2, d3};
        dim_t strides[4];
        denseStrides(dims, strides);
        return cuda::Param<T>(v.data(), dims, strides);
    }
    static void sync() { cudaDeviceSynchronize(); }
    static qljitLaunchRecord lastLaunch() {
        qljitLaunchRecord r{};
        qljitLaunchRecordAt(0, &r);
        return r;
    }
};

TEST_F(JitEval, LinearKernelComputesEveryElement) {
    const dim_t n = 1000000;
    DeviceVector<float> a(n), b(n), out;
    for (dim_t i = 0; i < n; ++i) {
        a[i] = float(i);
        b[i] = 0.5f;
    }
    NodeHandle sum = binary<float, float>("___add", buffer(a.data(), n), buffer(b.data(), n), 0);
    cuda::Param<float> o = output(out, n);
    cuda::evalNodes(o, sum.get());
    sync();
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[n - 1], float(n - 1) + 0.5f);
    const qljitLaunchRecord r = lastLaunch();
    EXPECT_EQ(r.grid[0], 3907u);
    EXPECT_EQ(r.grid[1], 1u);
    EXPECT_EQ(r.block[0], 256u);
    EXPECT_TRUE(allMarksClear(*sum));
}

TEST_F(JitEval, GeneralKernelReadsStridesAndBroadcasts) {
    // out = a view of a padded buffer (rows of 200) + a batch row, for a
    // 100 x 50 x 3 x 2 output.
    const dim_t d[4] = {100, 50, 3, 2};
    const dim_t n = d[0] * d[1] * d[2] * d[3];
    DeviceVector<int> a(2 * n), row(100), out;
    for (dim_t i = 0; i < 2 * n; ++i) a[i] = int(i);
    for (int i = 0; i < 100; ++i) row[i] = 1000000 * i;
    const dim_t strides[4] = {1, 200, 10000, 30000};
    NodeHandle view = buffer(a.data(), d[0], d[1], d[2], d[3], false, strides);
    NodeHandle sum = binary<int, int>("___add", view, buffer(row.data(), 100), 0);
    cuda::Param<int> o = output(out, d[0], d[1], d[2], d[3]);
    cuda::evalNodes(o, sum.get());
    sync();
    const qljitLaunchRecord r = lastLaunch();
    EXPECT_EQ(r.grid[0], 12u);
    EXPECT_EQ(r.grid[1], 14u);
    EXPECT_EQ(r.block[0], 32u);
    EXPECT_EQ(r.block[1], 8u);
    for (dim_t l = 0; l < 2; ++l)
        for (dim_t k = 0; k < 3; ++k)
            for (dim_t j = 0; j < 50; j += 7)
                for (dim_t i = 0; i < 100; i += 9) {
                    const dim_t at = i + 100 * (j + 50 * (k + 3 * l));
                    ASSERT_EQ(out[at], int(i + 200 * j + 10000 * k + 30000 * l) + 1000000 * int(i))
                        << i << "," << j << "," << k << "," << l;
                }
}

// The general shape as the backend writes it, through the stand-in's
// lowering: a 100 x 50 x 3 x 2 output on blocks of 32 x 8, a 12 x 14 grid
// that folds dimensions 2 and 3 into x and y (blkx 4, blky 7), and a scalar
// operand passed by value.
TEST_F(JitEval, GeneralKernelCoversAFourDimensionalOutput) {
    const dim_t d[4] = {100, 50, 3, 2};
    const dim_t n = d[0] * d[1] * d[2] * d[3];
    DeviceVector<double> in(n), out;
    for (dim_t i = 0; i < n; ++i) in[i] = double(i);
    NodeHandle leaf = buffer(in.data(), d[0], d[1], d[2], d[3], false);
    NodeHandle scaled = binary<double, double>("___mul", leaf, scalar(0.5), 2);
    cuda::Param<double> o = output(out, d[0], d[1], d[2], d[3]);
    cuda::evalNodes(o, scaled.get());
    sync();
    const qljitLaunchRecord r = lastLaunch();
    EXPECT_EQ(r.grid[0], 12u);
    EXPECT_EQ(r.grid[1], 14u);
    for (dim_t i = 0; i < n; ++i) ASSERT_EQ(out[i], 0.5 * double(i)) << "element " << i;
}

TEST_F(JitEval, TallGridIsFoldedAndStillEvaluates) {
    // blky x dim3 = 70000 block rows, past the device's y limit.
    const dim_t d[4] = {1, 8, 1, 70000};
    const dim_t n = d[1] * d[3];
    DeviceVector<float> a(n), out;
    for (dim_t i = 0; i < n; ++i) a[i] = float(i);
    const dim_t strides[4] = {1, 1, 8, 8};
    NodeHandle leaf = buffer(a.data(), d[0], d[1], d[2], d[3], false, strides);
    NodeHandle neg = binary<float, float>("___sub", scalar(0.0f), leaf, 1);
    cuda::Param<float> o = output(out, d[0], d[1], d[2], d[3]);
    ASSERT_NO_THROW(cuda::evalNodes(o, neg.get()));
    sync();
    EXPECT_EQ(lastLaunch().grid[2], 2u);
    for (dim_t i = 0; i < n; i += 997) ASSERT_EQ(out[i], -float(i)) << i;
    EXPECT_EQ(out[n - 1], -float(n - 1));
}

TEST_F(JitEval, CompilesOncePerShapeAndDevice) {
    devtest::useDevices(
        {devtest::device("first", size_t(1) << 30), devtest::device("second", size_t(1) << 30)});
    DeviceVector<double> a(64, 1.0), b(64, 2.0), out;
    auto evaluate = [&](double *x, double value, DeviceVector<double> &out) {
        NodeHandle t = binary<double, double>("___mul", buffer(x, 64), scalar(value), 2);
        cuda::Param<double> o = output(out, 64);
        cuda::evalNodes(o, t.get());
        sync();
    };
    const size_t links = qljitLinkCount();
    evaluate(a.data(), 3.0, out);
    EXPECT_EQ(qljitLinkCount(), links + 1);
    evaluate(b.data(), 5.0, out);  // same shape over other data: the cached kernel
    EXPECT_EQ(qljitLinkCount(), links + 1);
    EXPECT_EQ(out[0], 10.0);
    cuda::setDevice(1);
    ASSERT_EQ(cuda::activeDeviceIndex(), 1);
    // A kernel reaches only its own device's memory.
    DeviceVector<double> a1(64, 1.0), out1;
    evaluate(a1.data(), 4.0, out1);  // a second device compiles its own
    EXPECT_EQ(qljitLinkCount(), links + 2);
    EXPECT_EQ(out1[63], 4.0);
}

TEST_F(JitEval, EmptyOutputLaunchesNothing) {
    DeviceVector<float> a(4), out;
    NodeHandle t = binary<float, float>("___add", buffer(a.data(), 4), scalar(1.0f), 0);
    cuda::Param<float> o = output(out, 0, 4);
    const size_t launches = qljitLaunchCount();
    EXPECT_NO_THROW(cuda::evalNodes(o, t.get()));
    EXPECT_EQ(qljitLaunchCount(), launches);
    EXPECT_TRUE(allMarksClear(*t));
}

TEST_F(JitEval, FailedLaunchClearsTheMarks) {
    DeviceVector<float> a(16), out;
    NodeHandle leaf = buffer(a.data(), 16);
    NodeHandle t = unary<float, float>("___abs", leaf, ql_abs_t);
    cuda::Param<float> o = output(out, 16);
    qljitFailNextLaunch(CUDA_ERROR_LAUNCH_FAILED);
    try {
        cuda::evalNodes(o, t.get());
        ADD_FAILURE() << "the launch failure was not reported";
    } catch (const common::QlError &e) {
        EXPECT_EQ(e.errorCode(), QL_ERR_INTERNAL);
        EXPECT_STREQ(e.what(), "CU Error (719)\n");
    }
    EXPECT_TRUE(allMarksClear(*t));
    EXPECT_TRUE(allMarksClear(*leaf));
    // The next evaluation of the same tree works and uses the cached kernel.
    const size_t links = qljitLinkCount();
    a.assign(16, -2.0f);
    cuda::evalNodes(o, t.get());
    sync();
    EXPECT_EQ(out[5], 2.0f);
    EXPECT_EQ(qljitLinkCount(), links);
}

TEST_F(JitEval, FailedCompilationClearsTheMarksAndCachesNothing) {
    DeviceVector<cuda::cfloat> a(4);
    DeviceVector<float> out;
    NodeHandle leaf = buffer(a.data(), 4);
    // No library defines a conversion from a complex to a real type.
    NodeHandle t = unary<float, cuda::cfloat>("___mkS", leaf, 46);
    cuda::Param<float> o = output(out, 4);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            cuda::evalNodes(o, t.get());
            ADD_FAILURE() << "the link failure was not reported";
        } catch (const common::QlError &e) {
            EXPECT_EQ(e.errorCode(), QL_ERR_INTERNAL);
            // The linker's log follows the status and names the callee.
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("CU Error (", 0), 0u) << what;
            EXPECT_NE(what.find("_Z6___mkS6float2"), std::string::npos) << what;
        }
        EXPECT_TRUE(allMarksClear(*t));
        EXPECT_TRUE(allMarksClear(*leaf));
    }
}

// QL_JIT_IR_DIR keeps the text of each kernel the JIT compiled, named after
// the kernel, for the toolkit's offline compile of them; a tree that fails
// to link leaves nothing there.
TEST_F(JitEval, KeepsTheTextOfEachCompiledKernel) {
    char dir[] = "/tmp/ql_jit_ir_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    DeviceVector<double> a(8, 0.25);
    DeviceVector<double> out;
    NodeHandle leaf = buffer(a.data(), 8);
    // A chain no other test builds, so that it is compiled here.
    NodeHandle good = binary<double, double>("___atan2", unary<double, double>("___cbrt", leaf, 37),
                                             unary<double, double>("___expm1", leaf, 33), 25);
    NodeHandle bad = unary<double, cuda::cdouble>(
        "___mkD", buffer(reinterpret_cast<cuda::cdouble *>(a.data()), 4), 46);
    cuda::Param<double> o = output(out, 8);
    {
        // The run's own setting (CI keeps every text) comes back afterwards.
        qltest::ScopedEnv keep("QL_JIT_IR_DIR", dir);
        cuda::evalNodes(o, good.get());
        EXPECT_THROW(cuda::evalNodes(o, bad.get()), common::QlError);
    }

    const std::string name = cuda::jitKernelName(good.get(), true).substr(1);
    const std::string text = cuda::jitKernelSource("@" + name, good.get(), true);
    good->clearMarks();
    std::vector<std::string> kept;
    if (DIR *d = opendir(dir)) {
        while (dirent *entry = readdir(d))
            if (entry->d_name[0] != '.') kept.push_back(entry->d_name);
        closedir(d);
    }
    ASSERT_EQ(kept, std::vector<std::string>{name + ".ll"});
    const std::string path = std::string(dir) + "/" + kept[0];
    std::ifstream in(path);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written, text);
    std::remove(path.c_str());
    rmdir(dir);
}

// Two trees whose tags hold the same digits: the root adds the nodes 0x12
// and 0x121 of a chain in one and the nodes 0x121 and 0x21 in the other, and
// every other node has the same tag in both. Each has its own kernel.
TEST_F(JitEval, TreesWhoseNumbersRunTogetherNeverShareAKernel) {
    DeviceVector<float> x = {0.5f, -2.0f}, out;
    // chain[k] = x + (k - 1) is numbered k: x is 0, the constant 1 is 1.
    const auto sumOf = [&](int lhs, int rhs) {
        NodeHandle one = scalar(1.0f);
        std::vector<NodeHandle> chain = {buffer(x.data(), 2), one};
        while (int(chain.size()) <= std::max(lhs, rhs))
            chain.push_back(binary<float, float>(
                "___add", chain.size() == 2 ? chain[0] : chain.back(), one, ql_add_t));
        return binary<float, float>("___add", chain[size_t(lhs)], chain[size_t(rhs)], ql_add_t);
    };
    const auto valuesOf = [&](int lhs, int rhs) {
        NodeHandle root = sumOf(lhs, rhs);
        cuda::Param<float> o = output(out, 2);
        cuda::evalNodes(o, root.get());
        sync();
        return std::vector<float>{out[0], out[1]};
    };
    const auto expected = [&](int lhs, int rhs) {
        std::vector<float> v;
        for (float e : {x[0], x[1]}) v.push_back((e + float(lhs - 1)) + (e + float(rhs - 1)));
        return v;
    };
    NodeHandle a = sumOf(0x12, 0x121), b = sumOf(0x121, 0x21);
    const std::string name = cuda::jitNameText(a.get(), true);
    EXPECT_TRUE(name != cuda::jitNameText(b.get(), true))
        << "both trees are named ..." << name.substr(name.size() - 40);
    a->clearMarks();
    b->clearMarks();
    EXPECT_EQ(valuesOf(0x12, 0x121), expected(0x12, 0x121));
    EXPECT_EQ(valuesOf(0x121, 0x21), expected(0x121, 0x21));
}

TEST_F(JitEval, SharedNodeValueIsReused) {
    DeviceVector<float> x = {0.0f, 0.5f, 1.0f, 2.0f}, out;
    NodeHandle lx = buffer(x.data(), 4);
    NodeHandle s = unary<float, float>("___sin", lx, 20);
    NodeHandle top = binary<float, float>("___add", binary<float, float>("___mul", s, s, 2), s, 0);
    cuda::Param<float> o = output(out, 4);
    cuda::evalNodes(o, top.get());
    sync();
    for (int i = 0; i < 4; ++i) {
        const float v = std::sin(x[i]);
        EXPECT_FLOAT_EQ(out[i], v * v + v) << i;
    }
}

}  // namespace

#endif
