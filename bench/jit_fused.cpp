// A fused element-wise expression of 20 nodes over 10^7 single-precision
// elements: the OpenCL JIT's generated kernel against a hand-written OpenCL
// kernel for the same expression, on the same device and queue. Prints both
// times and their ratio; then the ratio against the hand-written kernel with
// floating-point contraction off, which computes the JIT's values bit for
// bit, and how many elements of each hand-written result differ from the
// JIT's. The CUDA build of this source has nothing to run.
#include <cstdio>

#if defined(QL_BUILD_OPENCL_BACKEND)

#include "Array.hpp"
#include "jit/creators.hpp"
#include <tables/optypes.hpp>
#include "platform.hpp"

#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace opencl;

namespace {

constexpr dim_t kElements = 10000000;
constexpr float kScale = -0.5f, kGain = 1.5f;

// The 20 nodes: buffers a, b, c, constants k1 and k2, and 15 operations;
// t1 is used twice and computed once.
Array<float> fusedExpression(const Array<float> &a, const Array<float> &b, const Array<float> &c) {
    const ql::dim4 d = a.dims();
    const Array<float> k1 = scalarNodeArray<float>(d, kScale);
    const Array<float> k2 = scalarNodeArray<float>(d, kGain);
    const Array<float> t1 = binaryOp<float, float, ql_mul_t>(a, b, d);
    const Array<float> t2 = binaryOp<float, float, ql_add_t>(t1, c, d);
    const Array<float> t3 = unaryOp<float, float, ql_sin_t>(a);
    const Array<float> t4 = unaryOp<float, float, ql_cos_t>(b);
    const Array<float> t5 = binaryOp<float, float, ql_mul_t>(t3, t4, d);
    const Array<float> t6 = binaryOp<float, float, ql_sub_t>(t2, t5, d);
    const Array<float> t7 = binaryOp<float, float, ql_mul_t>(c, c, d);
    const Array<float> t8 = binaryOp<float, float, ql_mul_t>(t7, k1, d);
    const Array<float> t9 = unaryOp<float, float, ql_exp_t>(t8);
    const Array<float> t10 = binaryOp<float, float, ql_add_t>(t6, t9, d);
    const Array<float> t11 = unaryOp<float, float, ql_abs_t>(t10);
    const Array<float> t12 = unaryOp<float, float, ql_sqrt_t>(t11);
    const Array<float> t13 = binaryOp<float, float, ql_mul_t>(t12, k2, d);
    const Array<float> t14 = binaryOp<float, float, ql_max_t>(t13, a, d);
    return binaryOp<float, float, ql_mul_t>(t14, t1, d);
}

const char *kHandWritten = R"CLC(
__kernel void fused(__global const float *a, __global const float *b,
                    __global const float *c, __global float *out,
                    float k1, float k2, int n)
{
    int i = get_global_id(0);
    if (i >= n) return;
    float x = a[i], y = b[i], z = c[i];
    float t1 = x * y;
    float t6 = t1 + z - sin(x) * cos(y);
    float t10 = t6 + exp(z * z * k1);
    float t14 = fmax(sqrt(fabs(t10)) * k2, x);
    out[i] = t14 * t1;
}
)CLC";

const char *kUncontracted = "#pragma OPENCL FP_CONTRACT OFF\n";

struct Inputs {
    Array<float> a, b, c;
};

const Inputs &inputs() {
    static const Inputs in = [] {
        std::vector<float> a(kElements), b(kElements), c(kElements);
        for (dim_t i = 0; i < kElements; i++) {
            a[size_t(i)] = float(i % 1000) * 0.001f;
            b[size_t(i)] = float(i % 777) * 0.002f - 0.5f;
            c[size_t(i)] = float(i % 313) * 0.003f;
        }
        const ql::dim4 d(kElements, 1, 1, 1);
        return Inputs{arrayFromHostData<float>(d, a.data()), arrayFromHostData<float>(d, b.data()),
                      arrayFromHostData<float>(d, c.data())};
    }();
    return in;
}

// The hand-written kernel built from source, its arguments set to the
// inputs and out.
cl::Kernel handKernel(const std::string &source, const Array<float> &out) {
    const Inputs &in = inputs();
    cl::Program program(activeContext(), source);
    program.build({deviceAt(-1)});
    cl::Kernel kernel(program, "fused");
    kernel.setArg(0, *in.a.get());
    kernel.setArg(1, *in.b.get());
    kernel.setArg(2, *in.c.get());
    kernel.setArg(3, *out.get());
    kernel.setArg(4, kScale);
    kernel.setArg(5, kGain);
    kernel.setArg(6, int(kElements));
    return kernel;
}

void BM_JitFused(benchmark::State &state) {
    const Inputs &in = inputs();
    fusedExpression(in.a, in.b, in.c).eval();  // builds the kernel once
    activeQueue().finish();
    for (auto _ : state) {
        Array<float> r = fusedExpression(in.a, in.b, in.c);
        r.eval();
        activeQueue().finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

void runHandWritten(benchmark::State &state, const std::string &source) {
    const Inputs &in = inputs();
    Array<float> out = emptyArray<float>(in.a.dims());
    cl::Kernel kernel = handKernel(source, out);
    const cl::NDRange global{size_t(kElements)};
    activeQueue().enqueueNDRangeKernel(kernel, cl::NullRange, global, cl::NullRange);
    activeQueue().finish();
    for (auto _ : state) {
        activeQueue().enqueueNDRangeKernel(kernel, cl::NullRange, global, cl::NullRange);
        activeQueue().finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

void BM_HandWritten(benchmark::State &state) { runHandWritten(state, kHandWritten); }

// The same kernel with contraction off: OpenCL C lets the compiler fuse
// t1 + z - sin(x) * cos(y) and the other products and sums of one expression
// into fused multiply-adds, which round once where the JIT's separate
// statements round twice. Uncontracted, it computes the JIT's values bit for
// bit, so the ratio against it is the cost of the JIT's kernel alone.
void BM_HandWrittenUncontracted(benchmark::State &state) {
    runHandWritten(state, kUncontracted + std::string(kHandWritten));
}

// The number of elements where the hand-written kernel from source gives
// other bits than the JIT.
size_t elementsApartFromJit(const std::string &source) {
    const Inputs &in = inputs();
    Array<float> jit = fusedExpression(in.a, in.b, in.c);
    jit.eval();
    Array<float> out = emptyArray<float>(in.a.dims());
    cl::Kernel kernel = handKernel(source, out);
    activeQueue().enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(size_t(kElements)),
                                       cl::NullRange);
    std::vector<float> a(static_cast<size_t>(kElements)), b(a.size());
    activeQueue().enqueueReadBuffer(*jit.get(), CL_TRUE, 0, a.size() * sizeof(float), a.data());
    activeQueue().enqueueReadBuffer(*out.get(), CL_TRUE, 0, b.size() * sizeof(float), b.data());
    size_t apart = 0;
    for (size_t i = 0; i < a.size(); i++) apart += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return apart;
}

// Repetitions, and the best of them in the ratio, keep a busy machine's
// noise out of the comparison.
BENCHMARK(BM_JitFused)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_HandWritten)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_HandWrittenUncontracted)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto jit = reporter.seconds.find("BM_JitFused");
    const auto hand = reporter.seconds.find("BM_HandWritten");
    if (jit != reporter.seconds.end() && hand != reporter.seconds.end() && hand->second > 0) {
        std::printf("fused JIT kernel: %.3f ms, hand-written kernel: %.3f ms, ratio %.3f\n",
                    jit->second * 1e3, hand->second * 1e3, jit->second / hand->second);
    }
    const auto exact = reporter.seconds.find("BM_HandWrittenUncontracted");
    if (jit != reporter.seconds.end() && exact != reporter.seconds.end() && exact->second > 0) {
        std::printf(
            "fused JIT kernel: %.3f ms, hand-written kernel without contraction: %.3f ms, "
            "ratio %.3f\n",
            jit->second * 1e3, exact->second * 1e3, jit->second / exact->second);
        std::printf(
            "elements apart from the JIT's: hand-written %zu, without contraction %zu "
            "of %lld\n",
            elementsApartFromJit(kHandWritten),
            elementsApartFromJit(kUncontracted + std::string(kHandWritten)),
            static_cast<long long>(kElements));
    }
    benchmark::Shutdown();
    return 0;
}

#else

int main() {
    std::printf("jit_fused measures the OpenCL JIT; the CUDA build has nothing to run\n");
    return 0;
}

#endif
