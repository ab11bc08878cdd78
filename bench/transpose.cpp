// The transpose of a 4096 x 4096 f32 matrix on the device, next to a plain
// copy of the same bytes on the same device (ql_copy_array), both timed in
// each iteration of one run. The counters give each one's bandwidth (bytes
// read plus bytes written per second) and the transpose's bandwidth as a
// fraction of the copy's. Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr dim_t kSide = 4096;
constexpr double kBytesMoved = 2.0 * kSide * kSide * sizeof(float);

using Clock = std::chrono::steady_clock;

using qlbench::check;

// Seconds of one run of op on in, its result evaluated and released.
template <typename Op>
double seconds(benchmark::State &state, ql_array in, Op op) {
    const Clock::time_point start = Clock::now();
    ql_array out = nullptr;
    check(op(&out, in), state);
    check(ql_sync(-1), state);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (out) ql_release_array(out);
    return elapsed;
}

ql_err transpose(ql_array *out, ql_array in) { return ql_transpose(out, in, false); }
ql_err copy(ql_array *out, ql_array in) { return ql_copy_array(out, in); }

void TransposeAgainstCopy(benchmark::State &state) {
    std::vector<float> host(static_cast<size_t>(kSide * kSide));
    for (size_t i = 0; i < host.size(); i++) host[i] = static_cast<float>(i % 977);
    ql_array a = nullptr;
    const dim_t dims[2] = {kSide, kSide};
    check(ql_create_array(&a, host.data(), 2, dims, f32), state);
    // Warm-up outside the timing: kernels built, buffers in the cache.
    seconds(state, a, transpose);
    seconds(state, a, copy);

    double transposeTotal = 0, copyTotal = 0;
    for (auto _ : state) {
        const double t = seconds(state, a, transpose);
        copyTotal += seconds(state, a, copy);
        transposeTotal += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["transpose_GBps"] = kBytesMoved * n / transposeTotal / 1e9;
    state.counters["copy_GBps"] = kBytesMoved * n / copyTotal / 1e9;
    state.counters["transpose_per_copy"] = copyTotal / transposeTotal;
    ql_release_array(a);
}

BENCHMARK(TransposeAgainstCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
