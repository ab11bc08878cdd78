// Statistics against the plain sum of the same data, measured in the same run:
// the mean, the sample variance and the median along dimension 0 of a 2048 x
// 2048 f32 matrix, and the whole-array variance of 2^22 elements. Each reports
// its time as a multiple of the sum's (stat_to_sum): a mean is one reduction
// and a pending division (about 1), a variance two reductions with the
// deviations fused into the second (about 2), a median a selection in every
// line. MedianAgainstHost times the median along dimension 0 of a 2048 x 2048
// f32 matrix of scrambled values against a host reference in the same run: each
// column copied and its middle elements found with std::nth_element on one
// thread (lib_to_host: the library's time over the reference's).
// WholeArrayCorrelation times the correlation coefficient of 2^22 f32 pairs off
// a line and on one against the sum; CorrelationNearALine the coefficient of
// data near a line (r = 0.99995) and on one against that of ordinary data
// (r = 0.69). SmallMeanAlong times the mean along either
// dimension of a 100 x 100 f32 matrix against the sum along it.
// PendingMeanAlong times the mean along dimension 0 or 1 of a pending
// expression, tanh(sin(a) cos(b) + exp(a)) over 1024 x 1024 f32, against the
// sum of the same expression (a mean that evaluated the expression again would
// take about twice the sum's time), and reports the bytes each leaves held by
// the memory manager past a collected cache (stat_alloc_MB, sum_alloc_MB).
// StackMeanAlong times the mean along dimension 0, 1 or 2 of 480 x 640 x 16
// f32 frames and along 3 of 400 x 600 x 3 x 16 against the sum along it.
// QueuedStatisticAlong times the call of a variance or standard deviation,
// plain or weighted, along dimension 0 of a 2048 x 2048 f32 expression whose
// evaluation is still queued, against the call of the mean of the same
// (which reads nothing on the host): a call that read a value on the host
// would wait for the queued work (call_to_mean, far above 1; the weighted
// ones read their weights' sums for the refusal of a sum of 0); stat_ms and
// mean_ms give each call's time (the median of 9), before the work is
// waited for. qlcuda queues its work in the stand-in's asynchronous mode
// only (QL_CUDAHOST_EXECUTION=async=1). Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using qlbench::check;

ql_array makeInput(const std::vector<dim_t> &dims, benchmark::State &state) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    std::vector<float> host(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) host[size_t(i)] = float((i * 37) % 101) - 50.0f;
    ql_array a = nullptr;
    check(ql_create_array(&a, host.data(), unsigned(dims.size()), dims.data(), f32), state);
    return a;
}

using qlbench::seconds;

// The time of one call of run, waited for.
template <typename Run>
double timed(Run &&run) {
    const auto t0 = Clock::now();
    run();
    return seconds(t0, Clock::now());
}

// Alternates the statistic and the sum of the same input, each waited for.
template <typename Stat, typename Sum>
void compareWithSum(benchmark::State &state, Stat stat, Sum sum) {
    stat();  // builds the programs
    sum();
    double statSec = 0, sumSec = 0;
    for (auto _ : state) {
        sumSec += timed(sum);
        statSec += timed(stat);
    }
    state.counters["stat_to_sum"] = statSec / sumSec;
}

using AlongFn = ql_err (*)(ql_array *, ql_array);

ql_err meanAlong(ql_array *out, ql_array a) { return ql_mean(out, a, 0); }
ql_err varAlong(ql_array *out, ql_array a) { return ql_var(out, a, false, 0); }
ql_err medianAlong(ql_array *out, ql_array a) { return ql_median(out, a, 0); }
ql_err sumAlong(ql_array *out, ql_array a) { return ql_sum(out, a, 0); }

// The mean and the sum along a dimension, of one signature.
using AlongDimFn = ql_err (*)(ql_array *, ql_array, int);
ql_err meanAlongDim(ql_array *out, ql_array a, int dim) { return ql_mean(out, a, dim); }

// fn along dimension 0, its result evaluated and waited for.
void runAlong(AlongFn fn, ql_array a, benchmark::State &state) {
    ql_array out = nullptr;
    check(fn(&out, a), state);
    check(ql_eval(out), state);
    check(ql_sync(-1), state);
    ql_release_array(out);
}

void StatisticAlongDim0(benchmark::State &state) {
    const AlongFn fns[] = {meanAlong, varAlong, medianAlong};
    const AlongFn fn = fns[state.range(0)];
    ql_array a = makeInput({2048, 2048}, state);
    compareWithSum(
        state, [&] { runAlong(fn, a, state); }, [&] { runAlong(sumAlong, a, state); });
    ql_release_array(a);
}

// The mean along dimension 0 or 1 (the argument) of a 100 x 100 f32 matrix
// against the sum along the same dimension: at this size a call costs its
// launches and waits, so a mean that read its sums to the host before
// dividing them would take several times the sum's time (stat_to_sum);
// stat_us and sum_us give each call's time in microseconds.
void SmallMeanAlong(benchmark::State &state) {
    const int dim = int(state.range(0));
    ql_array a = makeInput({100, 100}, state);
    const auto waited = [&](ql_array out) {
        check(ql_eval(out), state);
        check(ql_sync(-1), state);
        ql_release_array(out);
    };
    const auto mean = [&] {
        ql_array out = nullptr;
        check(ql_mean(&out, a, dim), state);
        waited(out);
    };
    const auto sum = [&] {
        ql_array out = nullptr;
        check(ql_sum(&out, a, dim), state);
        waited(out);
    };
    compareWithSum(state, mean, sum);
    double meanSec = 0, sumSec = 0;
    for (int i = 0; i < 200; i++) {
        sumSec += timed(sum);
        meanSec += timed(mean);
    }
    state.counters["stat_us"] = 1e6 * meanSec / 200;
    state.counters["sum_us"] = 1e6 * sumSec / 200;
    ql_release_array(a);
}

// The bytes the memory manager holds after one call of run past those it
// held with its cache collected before, in MB.
template <typename Run>
double heldMB(Run &&run, benchmark::State &state) {
    size_t before = 0, after = 0;
    check(ql_device_gc(), state);
    check(ql_device_mem_info(&before, nullptr, nullptr, nullptr), state);
    run();
    check(ql_device_mem_info(&after, nullptr, nullptr, nullptr), state);
    return (double(after) - double(before)) / 1e6;
}

void PendingMeanAlong(benchmark::State &state) {
    const int dim = int(state.range(0));
    ql_array a = makeInput({1024, 1024}, state), b = makeInput({1024, 1024}, state);
    // tanh(sin(a) cos(b) + exp(a)), pending, then fn of it along dim.
    const auto run = [&](AlongDimFn fn) {
        ql_array s = nullptr, c = nullptr, sc = nullptr, e = nullptr, x = nullptr, t = nullptr;
        check(ql_sin(&s, a), state);
        check(ql_cos(&c, b), state);
        check(ql_mul(&sc, s, c, false), state);
        check(ql_exp(&e, a), state);
        check(ql_add(&x, sc, e, false), state);
        check(ql_tanh(&t, x), state);
        ql_array out = nullptr;
        check(fn(&out, t, dim), state);
        check(ql_eval(out), state);
        check(ql_sync(-1), state);
        for (ql_array h : {out, t, x, e, sc, c, s}) ql_release_array(h);
    };
    const auto mean = [&] { run(meanAlongDim); };
    const auto sum = [&] { run(ql_sum); };
    compareWithSum(state, mean, sum);
    state.counters["stat_alloc_MB"] = heldMB(mean, state);
    state.counters["sum_alloc_MB"] = heldMB(sum, state);
    ql_release_array(a);
    ql_release_array(b);
}

void StackMeanAlong(benchmark::State &state) {
    const int dim = int(state.range(0));
    ql_array a = dim < 3 ? makeInput({480, 640, 16}, state) : makeInput({400, 600, 3, 16}, state);
    const auto run = [&](AlongDimFn fn) {
        ql_array out = nullptr;
        check(fn(&out, a, dim), state);
        check(ql_eval(out), state);
        check(ql_sync(-1), state);
        ql_release_array(out);
    };
    compareWithSum(
        state, [&] { run(meanAlongDim); }, [&] { run(ql_sum); });
    ql_release_array(a);
}

// Argument 0: the variance, 1: the sample variance, 2: the standard
// deviation, 3: the weighted mean, 4: the weighted variance (weights 1 to 7).
void QueuedStatisticAlong(benchmark::State &state) {
    std::vector<float> ws(size_t(2048 * 2048));
    for (size_t i = 0; i < ws.size(); i++) ws[i] = float(1 + i % 7);
    ql_array w = nullptr;
    const dim_t wdims[2] = {2048, 2048};
    check(ql_create_array(&w, ws.data(), 2, wdims, f32), state);
    const std::function<ql_err(ql_array *, ql_array, int)> fns[] = {
        [](ql_array *out, ql_array a, int dim) { return ql_var(out, a, true, dim); },
        [](ql_array *out, ql_array a, int dim) { return ql_var(out, a, false, dim); },
        [](ql_array *out, ql_array a, int dim) { return ql_stdev(out, a, dim); },
        [w](ql_array *out, ql_array a, int dim) { return ql_mean_weighted(out, a, w, dim); },
        [w](ql_array *out, ql_array a, int dim) { return ql_var_weighted(out, a, w, dim); }};
    const auto fn = fns[state.range(0)];
    ql_array a = makeInput({2048, 2048}, state), b = makeInput({2048, 2048}, state);
    // The call of stat on tanh(sin(a) cos(b) + exp(a)), evaluated but not
    // waited for; then the wait.
    const auto call = [&](const std::function<ql_err(ql_array *, ql_array, int)> &stat) {
        ql_array s = nullptr, c = nullptr, sc = nullptr, e = nullptr, x = nullptr, t = nullptr;
        check(ql_sin(&s, a), state);
        check(ql_cos(&c, b), state);
        check(ql_mul(&sc, s, c, false), state);
        check(ql_exp(&e, a), state);
        check(ql_add(&x, sc, e, false), state);
        check(ql_tanh(&t, x), state);
        check(ql_eval(t), state);
        ql_array out = nullptr;
        const double sec = timed([&] { check(stat(&out, t, 0), state); });
        check(ql_eval(out), state);
        check(ql_sync(-1), state);
        for (ql_array h : {out, t, x, e, sc, c, s}) ql_release_array(h);
        return sec;
    };
    call(fn);  // builds the programs
    call(meanAlongDim);
    std::vector<double> statSec, meanSec;
    for (auto _ : state) {
        meanSec.push_back(call(meanAlongDim));
        statSec.push_back(call(fn));
    }
    // Medians: on a busy machine a call now and then waits for a core.
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["call_to_mean"] = median(statSec) / median(meanSec);
    state.counters["stat_ms"] = 1e3 * median(statSec);
    state.counters["mean_ms"] = 1e3 * median(meanSec);
    ql_release_array(a);
    ql_release_array(b);
    ql_release_array(w);
}

// A whole-array statistic, stat(&value), against the sum of all of a.
template <typename Stat>
void wholeAgainstSum(benchmark::State &state, ql_array a, Stat stat) {
    const auto called = [&](auto call) {
        double re = 0;
        check(call(&re), state);
        benchmark::DoNotOptimize(re);
    };
    compareWithSum(
        state, [&] { called(stat); },
        [&] { called([&](double *re) { return ql_sum_all(re, nullptr, a); }); });
}

void WholeArrayVariance(benchmark::State &state) {
    ql_array a = makeInput({dim_t(1) << 22}, state);
    wholeAgainstSum(state, a, [&](double *re) { return ql_var_all(re, nullptr, a, false); });
    ql_release_array(a);
}

// The correlation coefficient of two arrays of 2^22 f32 elements against
// the sum of one: the argument 0 pairs data off any line, 1 data on the line
// y = 3 x - 1 (the same reductions as data off a line).
void WholeArrayCorrelation(benchmark::State &state) {
    const dim_t n = dim_t(1) << 22;
    ql_array x = makeInput({n}, state);
    std::vector<float> host(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) {
        const float v = float((i * 37) % 101) - 50.0f;
        host[size_t(i)] = state.range(0) ? 3 * v - 1 : float((i * 53) % 97) + 0.5f * v;
    }
    ql_array y = nullptr;
    check(ql_create_array(&y, host.data(), 1, &n, f32), state);
    wholeAgainstSum(state, x, [&](double *re) { return ql_corrcoef(re, nullptr, x, y); });
    ql_release_array(y);
    ql_release_array(x);
}

// The correlation coefficient of 2^22 f32 pairs near a line against the same
// call on ordinary data (r = 0.69), alternated in the same run
// (to_ordinary: the first's time over the second's): the argument 0 pairs a
// sensor and a calibrated copy of it (r = 0.99995), 1 data on the exact line
// y = 3 x - 1. Data near a line cost what ordinary data cost: about 1.
void CorrelationNearALine(benchmark::State &state) {
    const dim_t n = dim_t(1) << 22;
    std::vector<float> xs(static_cast<size_t>(n)), near(xs.size()), ordinary(xs.size());
    for (dim_t i = 0; i < n; i++) {
        const float v = float((i * 37) % 101) - 50.0f, w = float((i * 53) % 97);
        xs[size_t(i)] = v;
        near[size_t(i)] = state.range(0) ? 3 * v - 1 : v + 0.29f * (w - 48) / 28;
        ordinary[size_t(i)] = w + 0.92f * v;
    }
    ql_array x = nullptr, y = nullptr, o = nullptr;
    check(ql_create_array(&x, xs.data(), 1, &n, f32), state);
    check(ql_create_array(&y, near.data(), 1, &n, f32), state);
    check(ql_create_array(&o, ordinary.data(), 1, &n, f32), state);
    double r = 0, ro = 0;
    const auto nearCall = [&] { check(ql_corrcoef(&r, nullptr, x, y), state); };
    const auto ordinaryCall = [&] { check(ql_corrcoef(&ro, nullptr, x, o), state); };
    nearCall();  // builds the programs
    ordinaryCall();
    double nearSec = 0, ordinarySec = 0;
    for (auto _ : state) {
        ordinarySec += timed(ordinaryCall);
        nearSec += timed(nearCall);
    }
    state.counters["r"] = r;
    state.counters["r_ordinary"] = ro;
    state.counters["to_ordinary"] = nearSec / ordinarySec;
    for (ql_array a : {o, y, x}) ql_release_array(a);
}

// The medians of the columns of a rows x cols column-major matrix, as the
// library computes them: the middle element, or the mean of the two middle
// ones taken in double and rounded to f32.
void hostColumnMedians(const std::vector<float> &m, dim_t rows, dim_t cols,
                       std::vector<float> &scratch, std::vector<float> &out) {
    const size_t n = size_t(rows), mid = (n + 1) / 2;
    for (dim_t c = 0; c < cols; c++) {
        std::copy(m.begin() + long(c * rows), m.begin() + long((c + 1) * rows), scratch.begin());
        std::nth_element(scratch.begin(), scratch.begin() + long(mid - 1), scratch.end());
        const float a = scratch[mid - 1];
        if (n % 2 == 1) {
            out[size_t(c)] = a;
            continue;
        }
        const float b = *std::min_element(scratch.begin() + long(mid), scratch.end());
        out[size_t(c)] = float((double(a) + double(b)) * 0.5);
    }
}

void MedianAgainstHost(benchmark::State &state) {
    const dim_t rows = 2048, cols = 2048;
    std::vector<float> host(size_t(rows * cols));
    // Distinct-ish values in a scrambled order, as measured data would be.
    unsigned s = 12345;
    for (float &v : host) {
        s = s * 1103515245u + 12345u;
        v = float((s >> 8) % 100000) / 7.0f;
    }
    ql_array a = nullptr;
    const dim_t dims[2] = {rows, cols};
    check(ql_create_array(&a, host.data(), 2, dims, f32), state);
    std::vector<float> scratch(static_cast<size_t>(rows)), ref(static_cast<size_t>(cols));
    auto lib = [&] { runAlong(medianAlong, a, state); };
    auto reference = [&] {
        hostColumnMedians(host, rows, cols, scratch, ref);
        benchmark::DoNotOptimize(ref.data());
    };
    lib();  // builds the programs
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        refSec += timed(reference);
        libSec += timed(lib);
    }
    const double iterations = double(state.iterations());
    state.counters["lib_ms"] = 1e3 * libSec / iterations;
    state.counters["host_ms"] = 1e3 * refSec / iterations;
    state.counters["lib_to_host"] = libSec / refSec;
    ql_release_array(a);
}

}  // namespace

// Argument: 0 mean, 1 sample variance, 2 median.
BENCHMARK(StatisticAlongDim0)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MedianAgainstHost)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WholeArrayVariance)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: 0 data off a line, 1 data on a line.
BENCHMARK(WholeArrayCorrelation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: 0 data near a line (r = 0.99995), 1 data on a line.
BENCHMARK(CorrelationNearALine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: the dimension.
BENCHMARK(SmallMeanAlong)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PendingMeanAlong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument: 0 variance, 1 sample variance, 2 standard deviation, 3 weighted
// mean, 4 weighted variance.
BENCHMARK(QueuedStatisticAlong)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(StackMeanAlong)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
