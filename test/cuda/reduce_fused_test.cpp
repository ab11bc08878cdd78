// The CUDA reductions of pending expressions read the expression inside the
// reduction: the input stays pending (nothing evaluated it) and no buffer of
// its size is taken, along a dimension and over the whole array; the types
// and expressions left to the evaluating path still evaluate and agree.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <arith.hpp>
#include <memory.hpp>
#include <memory_pools.hpp>
#include <array/reduce.hpp>
#include <array/statistics.hpp>
#include <plans/fused_reduce_plan.hpp>
#include <reduce_pending.hpp>

#include <cuda_jit_host.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <type_traits>
#include <vector>

using namespace arraytest;
using cuda::Array;

namespace {

class ReduceFused : public CudaArrayTest {};

size_t bytesHeld() {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
    cuda::deviceMemoryInfo(&allocBytes, &allocBuffers, &lockBytes, &lockBuffers);
    return allocBytes;
}

template <typename T>
Array<T> ramp(const ql::dim4 &dims, int seed) {
    std::vector<T> v(size_t(dims.elements()));
    for (size_t i = 0; i < v.size(); ++i) {
        const int x = int((i * 7 + size_t(seed)) % 9) - 4;
        if constexpr (std::is_same<T, cuda::cfloat>::value)
            v[i] = cuda::cfloat{float(x), float(x % 3)};
        else
            v[i] = T(x);
    }
    return cuda::arrayFromHostData<T>(dims, v.data());
}

// a * b + a, pending.
template <typename T>
Array<T> expression(const ql::dim4 &dims) {
    const Array<T> a = ramp<T>(dims, 1), b = ramp<T>(dims, 2);
    const Array<T> ab = cuda::binaryOp<T, T, ql_mul_t>(a, b, dims);
    return cuda::binaryOp<T, T, ql_add_t>(ab, a, dims);
}

TEST_F(ReduceFused, TheExpressionIsNeitherEvaluatedNorStored) {
    const ql::dim4 dims = d4(4096, 256);
    const size_t inputBytes = size_t(dims.elements()) * sizeof(int);
    for (int dim = -1; dim < 2; ++dim) {
        Array<int> in = expression<int>(dims);
        Array<int> ref = expression<int>(dims);
        ref.eval();
        cuda::collectGarbage();
        const size_t before = bytesHeld();
        std::vector<int> got, want;
        if (dim < 0) {
            got = {cuda::reduce_all<ql_add_t, int, int>(in)};
            want = {cuda::reduce_all<ql_add_t, int, int>(ref)};
        } else {
            got = hostValues(cuda::reduce<ql_add_t, int, int>(in, dim));
            want = hostValues(cuda::reduce<ql_add_t, int, int>(ref, dim));
        }
        EXPECT_FALSE(in.isEvaluated()) << "dim " << dim;
        // The partials and the output: a small share of the input's bytes.
        EXPECT_LT(bytesHeld() - before, inputBytes / 8) << "dim " << dim;
        EXPECT_EQ(want, got) << "dim " << dim;
    }
}

// Complex values and constants take the evaluating path: a buffer of the
// input's size is taken (the evaluated copy the kernels read).
TEST_F(ReduceFused, OtherInputsAreEvaluatedFirst) {
    const ql::dim4 dims = d4(300, 40);
    Array<cuda::cfloat> complexRef = expression<cuda::cfloat>(dims);
    complexRef.eval();
    const cuda::cfloat want = cuda::reduce_all<ql_add_t, cuda::cfloat, cuda::cfloat>(complexRef);
    Array<cuda::cfloat> complexInput = expression<cuda::cfloat>(dims);
    cuda::collectGarbage();
    size_t before = bytesHeld();
    const cuda::cfloat sum = cuda::reduce_all<ql_add_t, cuda::cfloat, cuda::cfloat>(complexInput);
    EXPECT_GE(bytesHeld() - before, size_t(dims.elements()) * sizeof(cuda::cfloat));
    EXPECT_EQ(want.x, sum.x);
    EXPECT_EQ(want.y, sum.y);

    Array<int> constant = cuda::constantArray<int>(dims, 3);
    cuda::collectGarbage();
    before = bytesHeld();
    EXPECT_EQ(std::vector<int>(300, 120),
              hostValues(cuda::reduce<ql_add_t, int, int>(constant, 1)));
    EXPECT_GE(bytesHeld() - before, size_t(dims.elements()) * sizeof(int));
}

// A failed launch of the partial kernel is reported, and the partials go
// back to the memory manager.
TEST_F(ReduceFused, AFailedLaunchIsReportedAndLeavesNothingHeld) {
    Array<float> in = expression<float>(d4(20000, 3));
    size_t inUse = 0, lockBytes = 0, held = 0, buffers = 0;
    cuda::deviceMemoryInfo(&held, &buffers, &lockBytes, &inUse);
    const size_t before = inUse;
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources);
    EXPECT_NE(0, errorCodeOf([&] { cuda::reduce<ql_add_t, float, float>(in, 0); }));
    cudaGetLastError();
    cuda::deviceMemoryInfo(&held, &buffers, &lockBytes, &inUse);
    EXPECT_EQ(before, inUse);
    EXPECT_FALSE(in.isEvaluated());
    const std::vector<float> sums = hostValues(cuda::reduce<ql_add_t, float, float>(in, 0));
    Array<float> ref = expression<float>(d4(20000, 3));
    ref.eval();
    EXPECT_EQ(hostValues(cuda::reduce<ql_add_t, float, float>(ref, 0)), sums);
}

// The mean along a dimension of a pending expression divides the sums that
// its reduction takes on the device and reads nothing on the host: in the
// asynchronous mode the call returns with its launches still queued. Once
// they run, the means are those of the evaluated expression, for lines of
// small integers (exact sums in any order) and for a line whose sum
// overflows, which the kernel takes again along the expression.
TEST_F(ReduceFused, TheMeansOfAnExpressionReadNothingOnTheHost) {
    const ql::dim4 dims = d4(300, 40);
    const QueuedExecution modes;
    for (int dim = 0; dim < 2; ++dim) {
        for (const bool overflow : {false, true}) {
            SCOPED_TRACE(std::string("along ") + std::to_string(dim) +
                         (overflow ? ", a line overflowing" : ", finite"));
            const Array<float> a = ramp<float>(dims, 1);
            std::vector<float> b = hostValues(ramp<float>(dims, 2));
            // Line 3 along dim holds 3e38 times 1 at each of its positions.
            std::vector<float> av = hostValues(a);
            for (dim_t i = 0; i < dims.elements(); ++i) {
                const dim_t line = dim == 0 ? i / dims[0] : i % dims[0];
                if (overflow && line == 3) av[size_t(i)] = 3e38f, b[size_t(i)] = 1;
            }
            const Array<float> x = cuda::arrayFromHostData<float>(dims, av.data());
            const Array<float> y = cuda::arrayFromHostData<float>(dims, b.data());
            const Array<float> pending = cuda::binaryOp<float, float, ql_mul_t>(x, y, dims);
            Array<float> evaluated = cuda::binaryOp<float, float, ql_mul_t>(x, y, dims);
            evaluated.eval();
            const std::vector<float> want = hostValues(cuda::stats::mean<float>(evaluated, dim));
            if (overflow) {
                EXPECT_EQ(3e38f, want[3]);
            }

            modes.queue();
            const Array<float> means = cuda::stats::mean<float>(pending, dim);
            EXPECT_GT(cudahost::queuedWork(0), 0u);
            cudaDeviceSynchronize();
            modes.restore();
            EXPECT_FALSE(pending.isEvaluated());
            EXPECT_EQ(want, hostValues(means));
        }
    }
}

// The correlation coefficient reads only its result on the host: in the
// asynchronous mode, one wait for the device a call, queued work before it
// included, and the value of the synchronous mode.
TEST_F(ReduceFused, TheCorrelationWaitsForTheDeviceOnce) {
    const ql::dim4 dims = d4(300, 40);
    const QueuedExecution modes;
    const Array<float> a = ramp<float>(dims, 1), b = ramp<float>(dims, 2);
    const auto pendingPair = [&] {
        return std::make_pair(cuda::binaryOp<float, float, ql_mul_t>(a, b, dims),
                              cuda::binaryOp<float, float, ql_add_t>(a, b, dims));
    };
    const auto p = pendingPair();
    const double want = cuda::stats::correlation<float>(p.first, p.second);
    EXPECT_TRUE(std::isfinite(want));

    modes.queue();
    const auto q = pendingPair();
    const size_t before = cudahost::queuedWaits(0);
    const double got = cuda::stats::correlation<float>(q.first, q.second);
    const size_t waits = cudahost::queuedWaits(0) - before;
    cudaDeviceSynchronize();
    modes.restore();
    EXPECT_EQ(1u, waits);
    EXPECT_EQ(want, got);
}

// Values of no simple pattern, so that the order of the additions shows in
// the sums' last bits.
template <typename T>
Array<T> scattered(const ql::dim4 &dims, unsigned seed) {
    std::vector<T> v(size_t(dims.elements()));
    std::uint32_t state = seed * 2654435761u + 1;
    for (T &x : v) {
        state = state * 1664525u + 1013904223u;
        x = T(state >> 8) / T(1 << 24) - T(0.3);
    }
    return cuda::arrayFromHostData<T>(dims, v.data());
}

// The kernel launches through the JIT (cuLaunchKernel) of at least
// `threads` threads since its log was cleared: the passes over the data of
// reductions planned for that many partials (the reductions that finish the
// partials are compiled kernels, and the evaluations of 1 x 1 pieces are
// small).
size_t passesOfAtLeast(dim_t threads) {
    size_t count = 0;
    for (size_t i = 0; i < qljitLaunchCount(); ++i) {
        qljitLaunchRecord r{};
        if (!qljitLaunchRecordAt(i, &r)) break;
        const dim_t n =
            dim_t(r.grid[0]) * r.grid[1] * r.grid[2] * r.block[0] * r.block[1] * r.block[2];
        if (n >= threads) ++count;
    }
    return count;
}

template <typename T>
void expectSumsOfOnePass(const ql::dim4 &dims, int dim) {
    SCOPED_TRACE(::testing::Message()
                 << dims[0] << " x " << dims[1] << " along " << dim << ", " << sizeof(T) * 8);
    const Array<T> a = scattered<T>(dims, 1), b = scattered<T>(dims, 2);
    const auto trees = [&] {
        const Array<T> d = cuda::binaryOp<T, T, ql_sub_t>(a, b, dims);
        return std::vector<Array<T>>{
            cuda::binaryOp<T, T, ql_mul_t>(a, a, dims), cuda::binaryOp<T, T, ql_mul_t>(a, b, dims),
            cuda::binaryOp<T, T, ql_mul_t>(d, d, dims), cuda::binaryOp<T, T, ql_add_t>(b, d, dims)};
    };
    std::vector<std::vector<T>> want;
    for (const Array<T> &t : trees())
        want.push_back(hostValues(cuda::reduce<ql_add_t, T, T>(t, dim)));
    const common::FusedReducePlan plan =
        common::fusedReducePlan(dims.get(), dim, cuda::kernel::fused::fillThreads());
    const std::vector<Array<T>> in = trees();
    qljitClearLaunchLog();
    const std::vector<Array<T>> got = cuda::sumsAlong<T>(in, dim);
    EXPECT_EQ(1u, passesOfAtLeast(plan.threads));
    ASSERT_EQ(want.size(), got.size());
    for (size_t k = 0; k < got.size(); ++k) {
        const std::vector<T> g = hostValues(got[k]);
        ASSERT_EQ(want[k].size(), g.size());
        EXPECT_EQ(0, std::memcmp(want[k].data(), g.data(), g.size() * sizeof(T))) << "sum " << k;
        EXPECT_FALSE(in[k].isEvaluated());
    }
}

// Sums of trees that share their inputs (sumsAlong) take one pass over the
// data, and each is the value of its own sum, bit for bit: a long column
// (partials finished by a reduction), lines along either dimension, and
// short lines that the threads sum whole.
TEST_F(ReduceFused, SumsOfTreesThatShareTheirInputsTakeOnePass) {
    for (const auto &c : {std::make_pair(d4(70001), 0), std::make_pair(d4(300, 40), 0),
                          std::make_pair(d4(300, 40), 1), std::make_pair(d4(7, 5000), 0)}) {
        expectSumsOfOnePass<float>(c.first, c.second);
        expectSumsOfOnePass<double>(c.first, c.second);
    }
}

// The correlation coefficient of a column pair reads its data in four
// passes: the largest magnitude of each input, the two means together, and
// the four sums of the coefficient (squares, products, residuals) together.
TEST_F(ReduceFused, TheCorrelationReadsItsDataInFourPasses) {
    const ql::dim4 dims = d4(1 << 18);
    const Array<float> a = scattered<float>(dims, 3), b = scattered<float>(dims, 4);
    const common::FusedReducePlan plan =
        common::fusedReducePlan(dims.get(), 0, cuda::kernel::fused::fillThreads());
    qljitClearLaunchLog();
    const double r = cuda::stats::correlation<float>(a, b);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_EQ(4u, passesOfAtLeast(plan.threads));
}

}  // namespace
#endif
