// Reductions against a plain device copy of the same array, measured in the
// same run: the whole-array f32 sum of 2^25 elements, and the sums along
// dimension 0 and dimension 1 of a 4096 x 4096 f32 matrix. Each reports the
// bytes it reads per second next to the copy's read rate, and their ratio
// (sum_to_copy, 1 = as fast as the copy). Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using qlbench::check;

ql_array makeInput(const std::vector<dim_t> &dims, benchmark::State &state) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    std::vector<float> host(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) host[size_t(i)] = float(i % 7) - 3.0f;
    ql_array a = nullptr;
    check(ql_create_array(&a, host.data(), unsigned(dims.size()), dims.data(), f32), state);
    return a;
}

using qlbench::seconds;

// One copy of a, waited for.
double timeCopy(ql_array a, benchmark::State &state) {
    const auto t0 = Clock::now();
    ql_array c = nullptr;
    check(ql_copy_array(&c, a), state);
    check(ql_sync(-1), state);
    const auto t1 = Clock::now();
    ql_release_array(c);
    return seconds(t0, t1);
}

template <typename Reduce>
void compareWithCopy(benchmark::State &state, ql_array a, dim_t elements, Reduce reduce) {
    reduce();  // builds the programs
    timeCopy(a, state);
    double reduceSec = 0, copySec = 0;
    for (auto _ : state) {
        copySec += timeCopy(a, state);
        const auto t0 = Clock::now();
        reduce();
        reduceSec += seconds(t0, Clock::now());
    }
    const double bytes = double(elements) * sizeof(float) * double(state.iterations());
    state.counters["sum_GBps"] = bytes / reduceSec / 1e9;
    state.counters["copy_GBps"] = bytes / copySec / 1e9;
    state.counters["sum_to_copy"] = copySec / reduceSec;
}

void WholeArraySum(benchmark::State &state) {
    const dim_t n = dim_t(1) << 25;
    ql_array a = makeInput({n}, state);
    compareWithCopy(state, a, n, [&] {
        double re = 0;
        check(ql_sum_all(&re, nullptr, a), state);
        benchmark::DoNotOptimize(re);
    });
    ql_release_array(a);
}

void MatrixSum(benchmark::State &state) {
    const int dim = int(state.range(0));
    const dim_t n = 4096;
    ql_array a = makeInput({n, n}, state);
    compareWithCopy(state, a, n * n, [&] {
        ql_array out = nullptr;
        check(ql_sum(&out, a, dim), state);
        check(ql_sync(-1), state);
        ql_release_array(out);
    });
    ql_release_array(a);
}

}  // namespace

BENCHMARK(WholeArraySum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MatrixSum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
