// The inclusive single-precision sum-scan of 2^24 elements through
// ql_accum (along dimension 0: three passes over 2048 blocks), next to a
// serial host loop over the same data, measured in the same run; the ratio
// of the two is printed at the end. Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr dim_t kElements = dim_t(1) << 24;

const std::vector<float> &hostInput() {
    static const std::vector<float> a = [] {
        std::vector<float> v(kElements);
        for (dim_t i = 0; i < kElements; ++i) v[i] = float(i % 7) * 0.25f;
        return v;
    }();
    return a;
}

using qlbench::check;

void Accum(benchmark::State &state) {
    ql_array a = nullptr;
    const dim_t dims[1] = {kElements};
    check(ql_create_array(&a, hostInput().data(), 1, dims, f32), state);
    // One scan outside the timing builds the kernels.
    ql_array warm = nullptr;
    check(ql_accum(&warm, a, 0), state);
    check(ql_sync(-1), state);
    if (warm) ql_release_array(warm);
    for (auto _ : state) {
        ql_array b = nullptr;
        check(ql_accum(&b, a, 0), state);
        check(ql_sync(-1), state);
        if (b) ql_release_array(b);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    ql_release_array(a);
}

void HostLoop(benchmark::State &state) {
    const std::vector<float> &a = hostInput();
    std::vector<float> b(kElements);
    for (auto _ : state) {
        float running = 0;
        for (dim_t i = 0; i < kElements; ++i) b[i] = running += a[i];
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

BENCHMARK(Accum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HostLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.seconds.count("Accum") && reporter.seconds.count("HostLoop")) {
        std::printf("ql_accum / serial host loop: %.2f\n",
                    reporter.seconds["Accum"] / reporter.seconds["HostLoop"]);
    }
    benchmark::Shutdown();
    return 0;
}
