// A reduction of a pending expression (a * b + c over f32) read inside the
// reduction, against the same reduction of the expression evaluated first
// (ql_eval, then the reduction), measured in the same run: the whole-array
// sum of 2^24 elements and the sum along dimensions 0 and 1 and the maximum
// along dimension 0 of a 4096 x 4096 matrix.
//
// Reported per case: the time of both forms and their ratio (to_reference:
// the evaluated form's time over the fused form's, above 1 when fusing
// pays), and the device bytes each form takes (temp_MB, measured through the
// memory manager: its output, and the evaluated expression or the fused
// form's partials). The memory traffic is what a device pays for:
// the evaluated form reads the three inputs, writes the expression and
// reads it again (5 passes over n elements), the fused form reads the inputs
// once (3 passes). Through qlcuda the kernels run on the host stand-in, so
// the times say little about a GPU; the passes and the temporary do.
// Through qlopencl nothing is fused and the ratio stays near 1. Built once
// per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;
using qlbench::seconds;

ql_array makeInput(const std::vector<dim_t> &dims, int seed, benchmark::State &state) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    std::vector<float> host(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) host[size_t(i)] = float((i + seed) % 7) - 3.0f;
    ql_array a = nullptr;
    check(ql_create_array(&a, host.data(), unsigned(dims.size()), dims.data(), f32), state);
    return a;
}

size_t bytesHeld() {
    size_t bytes = 0;
    ql_device_mem_info(&bytes, nullptr, nullptr, nullptr);
    return bytes;
}

struct Inputs {
    ql_array a, b, c;
    ql_array expression(benchmark::State &state) const {
        ql_array ab = nullptr, e = nullptr;
        check(ql_mul(&ab, a, b, false), state);
        check(ql_add(&e, ab, c, false), state);
        ql_release_array(ab);
        return e;
    }
};

// One form of the reduction of a fresh expression, waited for: its time, and
// the device bytes it took.
double timeOnce(const Inputs &in, bool evaluateFirst, const std::function<void(ql_array)> &reduce,
                benchmark::State &state, size_t *temporary) {
    ql_array e = in.expression(state);
    ql_device_gc();
    const size_t before = bytesHeld();
    const auto t0 = Clock::now();
    if (evaluateFirst) check(ql_eval(e), state);
    reduce(e);
    check(ql_sync(-1), state);
    const double t = seconds(t0, Clock::now());
    *temporary = bytesHeld() - before;
    ql_release_array(e);
    return t;
}

// dims of the inputs; reduce reduces an expression, returning after it has
// released what it made (an output array is released before it returns).
void compare(benchmark::State &state, const std::vector<dim_t> &dims,
             const std::function<void(ql_array)> &reduce) {
    Inputs in{makeInput(dims, 0, state), makeInput(dims, 3, state), makeInput(dims, 5, state)};
    size_t fusedTemp = 0, evaluatedTemp = 0;
    // Compiles both forms' kernels first.
    timeOnce(in, false, reduce, state, &fusedTemp);
    timeOnce(in, true, reduce, state, &evaluatedTemp);
    double fusedSec = 0, evaluatedSec = 0;
    for (auto _ : state) {
        evaluatedSec += timeOnce(in, true, reduce, state, &evaluatedTemp);
        fusedSec += timeOnce(in, false, reduce, state, &fusedTemp);
    }
    state.counters["fused_ms"] = fusedSec / double(state.iterations()) * 1e3;
    state.counters["evaluated_ms"] = evaluatedSec / double(state.iterations()) * 1e3;
    state.counters["to_reference"] = evaluatedSec / fusedSec;
    state.counters["fused_temp_MB"] = double(fusedTemp) / 1e6;
    state.counters["evaluated_temp_MB"] = double(evaluatedTemp) / 1e6;
    ql_release_array(in.a);
    ql_release_array(in.b);
    ql_release_array(in.c);
}

void WholeArraySum(benchmark::State &state) {
    compare(state, {dim_t(1) << 24}, [&](ql_array e) {
        double re = 0;
        check(ql_sum_all(&re, nullptr, e), state);
        benchmark::DoNotOptimize(re);
    });
}

// Arguments: the dimension, and 0 for the sum or 1 for the maximum.
void MatrixReduce(benchmark::State &state) {
    const int dim = int(state.range(0));
    const bool isMax = state.range(1) != 0;
    compare(state, {4096, 4096}, [&](ql_array e) {
        ql_array out = nullptr;
        check(isMax ? ql_max(&out, e, dim) : ql_sum(&out, e, dim), state);
        check(ql_sync(-1), state);
        ql_release_array(out);
    });
    state.SetLabel(isMax ? "max" : "sum");
}

}  // namespace

BENCHMARK(WholeArraySum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(MatrixReduce)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_MAIN();
