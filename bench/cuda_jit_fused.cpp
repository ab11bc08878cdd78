// A fused element-wise expression of 20 nodes over 10^7 floats, evaluated
// by the CUDA JIT (on the stand-in in the host build), next to the same
// expression as a hand-written host loop.
#include <benchmark/benchmark.h>

#if defined(QL_BUILD_CUDA_BACKEND)

#include <jit/Node.hpp>
#include <jit/jit.hpp>
#include <jit/types.hpp>

#include <cuda_runtime.h>

#include <cmath>
#include <vector>

namespace {

using cuda::JIT::NodeHandle;

constexpr dim_t kElements = 10000000;

// A copy of host values in device memory (the kernels read only device
// memory), never freed: it lives as long as the benchmark.
float *onDevice(const std::vector<float> &values) {
    float *p = nullptr;
    cudaMalloc(reinterpret_cast<void **>(&p), values.size() * sizeof(float));
    cudaMemcpy(p, values.data(), values.size() * sizeof(float), cudaMemcpyHostToDevice);
    return p;
}

struct Inputs {
    std::vector<float> a, b, c, out;
    float *deviceA, *deviceB, *deviceC, *deviceOut;
    Inputs() : a(kElements), b(kElements), c(kElements), out(kElements) {
        for (dim_t i = 0; i < kElements; ++i) {
            a[i] = float(i % 1000) * 0.001f;
            b[i] = float(i % 97) * 0.01f + 1.0f;
            c[i] = float(i % 13) - 6.0f;
        }
        deviceA = onDevice(a);
        deviceB = onDevice(b);
        deviceC = onDevice(c);
        deviceOut = onDevice(out);
    }
};

Inputs &inputs() {
    static Inputs in;
    return in;
}

NodeHandle leaf(float *deviceData) {
    const dim_t dims[4] = {kElements, 1, 1, 1};
    const dim_t strides[4] = {1, kElements, kElements, kElements};
    cuda::Param<float> p(deviceData, dims, strides);
    return NodeHandle(new cuda::JIT::BufferNode<float>("float", "S", boost::shared_ptr<float>(), p,
                                                       unsigned(kElements * sizeof(float)), true));
}

NodeHandle constant(float v) { return NodeHandle(new cuda::JIT::ScalarNode<float>(v)); }

NodeHandle op2(const char *op, int id, NodeHandle l, NodeHandle r) {
    return NodeHandle(
        new cuda::JIT::BinaryNode("float", "S", cuda::binaryFuncName<float>(op), l, r, id));
}

NodeHandle op1(const char *op, int id, NodeHandle x) {
    return NodeHandle(
        new cuda::JIT::UnaryNode("float", "S", cuda::unaryFuncName<float>(op), x, id));
}

// ((a*b + c) * 0.5 - a) / (b + 1) + sqrt(|c| + a) * exp(-a) - min(a, b) * 0.25
NodeHandle expression() {
    Inputs &in = inputs();
    NodeHandle a = leaf(in.deviceA), b = leaf(in.deviceB), c = leaf(in.deviceC);
    NodeHandle t = op2("___add", 0, op2("___mul", 2, a, b), c);
    t = op2("___sub", 1, op2("___mul", 2, t, constant(0.5f)), a);
    t = op2("___div", 3, t, op2("___add", 0, b, constant(1.0f)));
    NodeHandle s = op2("___mul", 2, op1("___sqrt", 36, op2("___add", 0, op1("___abs", 29, c), a)),
                       op1("___exp", 32, op2("___sub", 1, constant(0.0f), a)));
    NodeHandle m = op2("___mul", 2, op2("___min", 17, a, b), constant(0.25f));
    return op2("___sub", 1, op2("___add", 0, t, s), m);
}

float hostValue(float a, float b, float c) {
    float t = ((a * b + c) * 0.5f - a) / (b + 1.0f);
    float s = std::sqrt(std::fabs(c) + a) * std::exp(0.0f - a);
    return t + s - std::fmin(a, b) * 0.25f;
}

void BM_JitFused(benchmark::State &state) {
    Inputs &in = inputs();
    NodeHandle root = expression();
    const dim_t dims[4] = {kElements, 1, 1, 1};
    const dim_t strides[4] = {1, kElements, kElements, kElements};
    cuda::Param<float> out(in.deviceOut, dims, strides);
    cuda::evalNodes(out, root.get());  // compiles once, outside the timing
    cudaDeviceSynchronize();
    for (auto _ : state) {
        cuda::evalNodes(out, root.get());
        cudaDeviceSynchronize();
        benchmark::DoNotOptimize(in.deviceOut);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_JitFused)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HostLoop(benchmark::State &state) {
    Inputs &in = inputs();
    for (auto _ : state) {
        for (dim_t i = 0; i < kElements; ++i) in.out[i] = hostValue(in.a[i], in.b[i], in.c[i]);
        benchmark::DoNotOptimize(in.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_HostLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif

BENCHMARK_MAIN();
