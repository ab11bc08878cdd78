// b = sin(a) * a + sqrt(a) - a * a over 10^7 single-precision elements,
// built through the function interface (six element-wise calls, one fused
// kernel per evaluation), next to the same expression as a plain host loop.
// Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr dim_t kElements = 10000000;

const std::vector<float> &hostInput() {
    static const std::vector<float> a = [] {
        std::vector<float> v(kElements);
        for (dim_t i = 0; i < kElements; ++i) v[i] = float(i % 1000) * 0.001f + 0.5f;
        return v;
    }();
    return a;
}

using qlbench::check;

// The six calls of the expression; the result is pending until evaluated.
ql_err buildExpression(ql_array *b, ql_array a) {
    ql_array s = nullptr, sa = nullptr, r = nullptr, sum = nullptr, sq = nullptr;
    ql_err err = ql_sin(&s, a);
    if (!err) err = ql_mul(&sa, s, a, false);
    if (!err) err = ql_sqrt(&r, a);
    if (!err) err = ql_add(&sum, sa, r, false);
    if (!err) err = ql_mul(&sq, a, a, false);
    if (!err) err = ql_sub(b, sum, sq, false);
    for (ql_array h : {s, sa, r, sum, sq})
        if (h) ql_release_array(h);
    return err;
}

void FunctionInterface(benchmark::State &state) {
    ql_array a = nullptr;
    const dim_t dims[1] = {kElements};
    check(ql_create_array(&a, hostInput().data(), 1, dims, f32), state);
    // One evaluation outside the timing compiles the kernel.
    ql_array warm = nullptr;
    check(buildExpression(&warm, a), state);
    check(ql_eval(warm), state);
    check(ql_sync(-1), state);
    ql_release_array(warm);
    for (auto _ : state) {
        ql_array b = nullptr;
        check(buildExpression(&b, a), state);
        check(ql_eval(b), state);
        check(ql_sync(-1), state);
        ql_release_array(b);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    ql_release_array(a);
}

void HostLoop(benchmark::State &state) {
    const std::vector<float> &a = hostInput();
    std::vector<float> b(kElements);
    for (auto _ : state) {
        for (dim_t i = 0; i < kElements; ++i)
            b[i] = std::sin(a[i]) * a[i] + std::sqrt(a[i]) - a[i] * a[i];
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

BENCHMARK(FunctionInterface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HostLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
