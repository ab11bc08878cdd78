// The minimum with index along dimension 0 of 4 lines of 2^22 f32 elements
// each: the block-tree passes that long lines take, next to the one-thread
// line walker (one thread per line) on the same input, measured in the same
// run. Prints the ratio walker time / block-tree time (above 1: the block
// tree is faster). Built once per backend library.
#include <quelor.h>

#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

#include <contract.hpp>
#include <array/ireduce.hpp>

#include <cstdio>
#include <vector>

namespace {

constexpr dim_t kLine = dim_t(1) << 22;
constexpr dim_t kLines = 4;

struct Inputs {
    detail::Array<float> in;
    detail::Array<float> out;
    detail::Array<unsigned> loc;
};

Inputs &inputs() {
    static Inputs v = [] {
        std::vector<float> host(static_cast<size_t>(kLine * kLines));
        for (size_t i = 0; i < host.size(); i++) host[i] = float((i * 2654435761u) % 100003);
        return Inputs{detail::arrayFromHostData(ql::dim4(kLine, kLines, 1, 1), host.data()),
                      detail::emptyArray<float>(ql::dim4(1, kLines, 1, 1)),
                      detail::emptyArray<unsigned>(ql::dim4(1, kLines, 1, 1))};
    }();
    return v;
}

template <typename Reduce>
void run(benchmark::State &state, Reduce reduce) {
    Inputs &v = inputs();
    reduce(v);  // builds the programs where they are built at run time
    ql_sync(-1);
    for (auto _ : state) {
        reduce(v);
        ql_sync(-1);
    }
    state.SetItemsProcessed(state.iterations() * kLine * kLines);
}

void BlockTree(benchmark::State &state) {
    run(state, [](Inputs &v) { detail::kernel::ireduce<float, ql_min_t>(v.out, v.loc, v.in, 0); });
}

void LineWalker(benchmark::State &state) {
    run(state,
        [](Inputs &v) { detail::kernel::ireduce_lines<float, ql_min_t>(v.out, v.loc, v.in, 0); });
}

}  // namespace

BENCHMARK(BlockTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LineWalker)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double tree = reporter.seconds["BlockTree"];
    const double walk = reporter.seconds["LineWalker"];
    if (tree > 0 && walk > 0)
        std::printf("line walker / block tree: %.2f (4 lines of %lld f32)\n", walk / tree,
                    static_cast<long long>(kLine));
    return 0;
}
