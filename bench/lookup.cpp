// Gathers 10^7 single-precision elements at random positions with ql_lookup,
// next to the same gather as a plain host loop, and prints their ratio.
// Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

// Measures an indexed gather twice over one shared set of inputs, once through the library and
// once as a host loop. Both benchmarks report wall time through the framework; main runs them with
// a RatioReporter, then looks up their seconds by benchmark name and prints the ratio. Renaming a
// benchmark function therefore also means changing the name searched for in main.
constexpr dim_t kElements = 10000000;

struct Inputs {
    std::vector<float> values;
    std::vector<unsigned> positions;
};

// Built on the first call and kept for the process, so both benchmarks gather the same values at
// the same positions. Both call it before their timed loop.
const Inputs &inputs() {
    static const Inputs in = [] {
        Inputs v;
        v.values.resize(kElements);
        v.positions.resize(kElements);
        std::mt19937 gen(20);
        // The bounds are inclusive, hence kElements - 1; positions may repeat.
        std::uniform_int_distribution<unsigned> pick(0, kElements - 1);
        for (dim_t i = 0; i < kElements; ++i) {
            // Multiples of 0.25 up to 4092 x 0.25 = 1023, which f32 holds exactly.
            v.values[i] = float(i % 4093) * 0.25f;
            v.positions[i] = pick(gen);
        }
        return v;
    }();
    return in;
}

using qlbench::check;

void Lookup(benchmark::State &state) {
    const dim_t dims[1] = {kElements};
    ql_array values = nullptr, positions = nullptr;
    check(ql_create_array(&values, inputs().values.data(), 1, dims, f32), state);
    check(ql_create_array(&positions, inputs().positions.data(), 1, dims, u32), state);
    // One gather outside the timing builds the kernel where it is built at run time.
    ql_array warm = nullptr;
    check(ql_lookup(&warm, values, positions, 0), state);
    check(ql_sync(-1), state);
    ql_release_array(warm);
    for (auto _ : state) {
        ql_array out = nullptr;
        check(ql_lookup(&out, values, positions, 0), state);
        check(ql_sync(-1), state);
        ql_release_array(out);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    ql_release_array(positions);
    ql_release_array(values);
}

void HostGather(benchmark::State &state) {
    const Inputs &in = inputs();
    std::vector<float> out(kElements);
    for (auto _ : state) {
        for (dim_t i = 0; i < kElements; ++i) out[i] = in.values[in.positions[i]];
        // Together these make the compiler treat the output as read, so the loop is not dropped as
        // dead code.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

// Wall time is needed because the library may work outside the calling thread, where that thread's
// CPU time would miss it.
BENCHMARK(Lookup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HostGather)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto lib = reporter.seconds.find("Lookup");
    const auto host = reporter.seconds.find("HostGather");
    // A command-line filter can leave either benchmark out; the line is then not printed.
    if (lib != reporter.seconds.end() && host != reporter.seconds.end() && host->second > 0)
        std::printf(
            "gather of %lld f32 elements: ql_lookup %.2f ms, host loop %.2f ms, ratio %.2f\n",
            static_cast<long long>(kElements), lib->second * 1e3, host->second * 1e3,
            lib->second / host->second);
    benchmark::Shutdown();
    return 0;
}
