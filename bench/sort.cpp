// The ascending sort of 2^24 random f32 values on the library (ql_sort along
// dimension 0), next to std::sort of the same data on the host, both timed in
// each iteration of one run. The counter sort_per_std_sort is the library's
// time as a multiple of std::sort's. Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr dim_t kCount = dim_t(1) << 24;

using Clock = std::chrono::steady_clock;

using qlbench::check;

double librarySort(benchmark::State &state, ql_array in) {
    const Clock::time_point start = Clock::now();
    ql_array out = nullptr;
    check(ql_sort(&out, in, 0, true), state);
    check(ql_sync(-1), state);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (out) ql_release_array(out);
    return elapsed;
}

double hostSort(const std::vector<float> &data) {
    std::vector<float> copy = data;
    const Clock::time_point start = Clock::now();
    std::sort(copy.begin(), copy.end());
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(copy.data());
    return elapsed;
}

void SortAgainstStdSort(benchmark::State &state) {
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> uniform(-1e6f, 1e6f);
    std::vector<float> host(static_cast<size_t>(kCount));
    for (float &v : host) v = uniform(engine);
    ql_array a = nullptr;
    check(ql_create_array(&a, host.data(), 1, &kCount, f32), state);
    librarySort(state, a);  // warm-up: programs built, memory pooled

    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        const double t = librarySort(state, a);
        hostTotal += hostSort(host);
        libraryTotal += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["library_s"] = libraryTotal / n;
    state.counters["std_sort_s"] = hostTotal / n;
    state.counters["sort_per_std_sort"] = libraryTotal / hostTotal;
    ql_release_array(a);
}

BENCHMARK(SortAgainstStdSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
