// Device conversions and math with the device's semantics, computed in a
// kernel: float to integer conversions saturate and give 0 for NaN.
#include <cmath>
#include <limits>

#include "launch.hpp"
#include "standin.hpp"

namespace {

struct Converted {
    int rz, rn, ru, rd;
    unsigned int urz;
    long long llrz;
    unsigned long long ullrn;
    int drz;
};

__global__ void convert(const float *in, const double *din, Converted *out, unsigned n) {
    unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i >= n) return;
    float v = in[i];
    out[i].rz = __float2int_rz(v);
    out[i].rn = __float2int_rn(v);
    out[i].ru = __float2int_ru(v);
    out[i].rd = __float2int_rd(v);
    out[i].urz = __float2uint_rz(v);
    out[i].llrz = __float2ll_rz(v);
    out[i].ullrn = __float2ull_rn(v);
    out[i].drz = __double2int_rz(din[i]);
}

struct ConversionCase {
    float v;
    Converted expected;
};

const float inf = std::numeric_limits<float>::infinity();
const int imax = std::numeric_limits<int>::max(), imin = std::numeric_limits<int>::min();
const long long llmax = std::numeric_limits<long long>::max();
const long long llmin = std::numeric_limits<long long>::min();
const unsigned long long ullmax = std::numeric_limits<unsigned long long>::max();

TEST_F(StandIn, FloatToIntegerConversionsSaturate) {
    const ConversionCase cases[] = {
        {2.5f, {2, 2, 3, 2, 2u, 2, 2ull, 2}},
        {3.5f, {3, 4, 4, 3, 3u, 3, 4ull, 3}},
        {-1.5f, {-1, -2, -1, -2, 0u, -1, 0ull, -1}},
        {3e9f, {imax, imax, imax, imax, 3000000000u, 3000000000ll, 3000000000ull, imax}},
        {-3e9f, {imin, imin, imin, imin, 0u, -3000000000ll, 0ull, imin}},
        {1e30f, {imax, imax, imax, imax, 4294967295u, llmax, ullmax, imax}},
        {inf, {imax, imax, imax, imax, 4294967295u, llmax, ullmax, imax}},
        {-inf, {imin, imin, imin, imin, 0u, llmin, 0ull, imin}},
        {std::nanf(""), {0, 0, 0, 0, 0u, 0, 0ull, 0}},
    };
    const unsigned n = sizeof(cases) / sizeof(cases[0]);
    std::vector<float> values;
    std::vector<double> doubles;
    for (const auto &c : cases) {
        values.push_back(c.v);
        doubles.push_back(double(c.v));
    }
    DeviceBuffer<float> in(values);
    DeviceBuffer<double> din(doubles);
    DeviceBuffer<Converted> out(n);
    QL_CUDA_LAUNCH(convert, 1, 32, 0, nullptr, in.get(), din.get(), out.get(), n);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<Converted> got = out.read();
    for (unsigned i = 0; i < n; ++i) {
        SCOPED_TRACE(::testing::Message() << "value " << cases[i].v);
        const Converted &e = cases[i].expected, &g = got[i];
        EXPECT_EQ(g.rz, e.rz);
        EXPECT_EQ(g.rn, e.rn);
        EXPECT_EQ(g.ru, e.ru);
        EXPECT_EQ(g.rd, e.rd);
        EXPECT_EQ(g.urz, e.urz);
        EXPECT_EQ(g.llrz, e.llrz);
        EXPECT_EQ(g.ullrn, e.ullrn);
        EXPECT_EQ(g.drz, e.drz);
    }
}

struct MathResults {
    float fmaSingle, saturated, inverseRoot, mixedMin;
    double fmaDouble, inverseErf, normalQuantile;
    int popcount, leadingZeros, barrierCount, barrierAll, barrierAny;
};

__global__ void mathKernel(MathResults *r) {
    // Every thread takes part in the counted barriers; thread 0 writes.
    int count = __syncthreads_count(threadIdx.y == 1);
    int all = __syncthreads_and(threadIdx.x < 100);
    int any = __syncthreads_or(threadIdx.x == 7 && threadIdx.y == 1);
    if (threadIdx.x != 0 || threadIdx.y != 0) return;
    const float eps = 1.0f / 8388608.0f;  // 2^-23
    r->fmaSingle = fmaf(1.0f + eps, 1.0f - eps, -1.0f);
    r->fmaDouble = fma(1.0 + 1e-16 * 2.0, 1.0 - 1e-16 * 2.0, -1.0);
    r->saturated = __saturatef(1.5f) + __saturatef(-2.0f);
    r->inverseRoot = rsqrtf(4.0f);
    r->mixedMin = min(2.5f, 3.0f) + float(max(1u, 0u));
    r->inverseErf = erfinv(0.5);
    r->normalQuantile = normcdfinv(0.975);
    r->popcount = __popc(0xf0f0u);
    r->leadingZeros = __clz(1);
    r->barrierCount = count;
    r->barrierAll = all;
    r->barrierAny = any;
}

TEST_F(StandIn, DeviceMathAndCountedBarriers) {
    DeviceBuffer<MathResults> r(1);
    QL_CUDA_LAUNCH(mathKernel, 1, dim3(16, 3), 0, nullptr, r.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    MathResults got = r.read()[0];
    const float eps = 1.0f / 8388608.0f;
    EXPECT_EQ(got.fmaSingle, -eps * eps) << "fused: the product is not rounded";
    EXPECT_NE(got.fmaDouble, 0.0);
    EXPECT_EQ(got.saturated, 1.0f);
    EXPECT_EQ(got.inverseRoot, 0.5f);
    EXPECT_EQ(got.mixedMin, 3.5f);
    EXPECT_NEAR(got.inverseErf, 0.4769362762044699, 1e-13);
    EXPECT_NEAR(got.normalQuantile, 1.959963984540054, 1e-12);
    EXPECT_EQ(got.popcount, 8);
    EXPECT_EQ(got.leadingZeros, 31);
    EXPECT_EQ(got.barrierCount, 16);
    EXPECT_EQ(got.barrierAll, 1);
    EXPECT_EQ(got.barrierAny, 1);
}

}  // namespace
