// The offline time to turn one generated kernel into a loadable image for
// sm_75 (libNVVM, then the link with the seven device libraries as the
// library links them), with the libraries as fat binaries of ready machine
// code (what the library embeds) against the same libraries as PTX, which
// the linker must compile with every kernel (what it embedded before).
#include "ratio_reporter.hpp"

#include <offline_link.hpp>

#include <jit/Node.hpp>
#include <jit/kernel_text.hpp>
#include <jit/types.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

using cuda::JIT::NodeHandle;

NodeHandle leaf() {
    const dim_t dims[4] = {1000, 1, 1, 1};
    const dim_t strides[4] = {1, 1000, 1000, 1000};
    cuda::Param<float> p(nullptr, dims, strides);  // the text never reads the data
    return NodeHandle(new cuda::JIT::BufferNode<float>("float", "S", boost::shared_ptr<float>(), p,
                                                       1000 * sizeof(float), true));
}

NodeHandle op1(const char *op, int id, NodeHandle x) {
    return NodeHandle(
        new cuda::JIT::UnaryNode("float", "S", cuda::unaryFuncName<float>(op), x, id));
}

NodeHandle op2(const char *op, int id, NodeHandle l, NodeHandle r) {
    return NodeHandle(
        new cuda::JIT::BinaryNode("float", "S", cuda::binaryFuncName<float>(op), l, r, id));
}

// A typical fused kernel: sqrt(|c| + a) * exp(a - b) + sin(a) * b / c.
struct Kernel {
    std::string name, text;
    Kernel() {
        NodeHandle a = leaf(), b = leaf(), c = leaf();
        NodeHandle s =
            op2("___mul", 2, op1("___sqrt", 36, op2("___add", 0, op1("___abs", 29, c), a)),
                op1("___exp", 32, op2("___sub", 1, a, b)));
        NodeHandle t = op2("___div", 3, op2("___mul", 2, op1("___sin", 20, a), b), c);
        NodeHandle root = op2("___add", 0, s, t);
        name = cuda::jitKernelName(root.get(), true);
        text = cuda::jitKernelSource(name, root.get(), true);
        root->clearMarks();
    }
};

const Kernel &kernel() {
    static const Kernel k;
    return k;
}

void imageOf(benchmark::State &state, const cuda::DeviceLibrary *libraries) {
    const Kernel &k = kernel();
    for (auto _ : state) {
        std::vector<char> image = offline::kernelImage(k.name.c_str(), k.text, libraries);
        benchmark::DoNotOptimize(image.data());
    }
}

void BM_KernelImageWithFatBinaryLibraries(benchmark::State &state) { imageOf(state, nullptr); }
BENCHMARK(BM_KernelImageWithFatBinaryLibraries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KernelImageWithPtxLibraries(benchmark::State &state) {
    imageOf(state, offline::ptxLibraries());
}
BENCHMARK(BM_KernelImageWithPtxLibraries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double fat = reporter.seconds["BM_KernelImageWithFatBinaryLibraries"];
    const double ptx = reporter.seconds["BM_KernelImageWithPtxLibraries"];
    if (fat > 0 && ptx > 0)
        std::printf(
            "one kernel to a loadable image: %.1f ms with fat-binary libraries, %.1f ms "
            "with PTX libraries (%.1fx faster; goal: under 100 ms)\n",
            1e3 * fat, 1e3 * ptx, ptx / fat);
    benchmark::Shutdown();
    return 0;
}
