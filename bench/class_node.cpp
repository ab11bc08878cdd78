// The cost of building one lazy element-wise node through the class
// interface (ql::array operators and a scalar operand) next to the same
// through the function interface, on the same operands in the same run.
// Nothing is evaluated: each node is built and released. Goal: under 2 us
// per node through the class interface. Built once per backend library.
#include <quelor.h>

#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr dim_t kElements = 1 << 16;

ql::array input() {
    std::vector<float> v(kElements, 1.5f);
    return ql::array(kElements, v.data());
}

// a + b of two arrays: one node.
void ClassArrays(benchmark::State &state) {
    const ql::array a = input(), b = input();
    for (auto _ : state) {
        ql::array c = a + b;
        benchmark::DoNotOptimize(c.get());
    }
}

void FunctionArrays(benchmark::State &state) {
    const ql::array a = input(), b = input();
    for (auto _ : state) {
        ql_array c = nullptr;
        if (ql_add(&c, a.get(), b.get(), false) != QL_SUCCESS) state.SkipWithError("ql_add failed");
        benchmark::DoNotOptimize(c);
        ql_release_array(c);
    }
}

// a * 2: the scalar becomes a constant leaf, then one node.
void ClassScalar(benchmark::State &state) {
    const ql::array a = input();
    for (auto _ : state) {
        ql::array c = a * 2.0f;
        benchmark::DoNotOptimize(c.get());
    }
}

void FunctionScalar(benchmark::State &state) {
    const ql::array a = input();
    const dim_t dims[1] = {kElements};
    for (auto _ : state) {
        ql_array k = nullptr, c = nullptr;
        if (ql_constant(&k, 2.0, 1, dims, f32) != QL_SUCCESS ||
            ql_mul(&c, a.get(), k, false) != QL_SUCCESS)
            state.SkipWithError("the function interface failed");
        benchmark::DoNotOptimize(c);
        ql_release_array(k);
        ql_release_array(c);
    }
}

BENCHMARK(ClassArrays)->Repetitions(5);
BENCHMARK(FunctionArrays)->Repetitions(5);
BENCHMARK(ClassScalar)->Repetitions(5);
BENCHMARK(FunctionScalar)->Repetitions(5);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *form : {"Arrays", "Scalar"}) {
        const auto cls = reporter.seconds.find(std::string("Class") + form);
        const auto fn = reporter.seconds.find(std::string("Function") + form);
        if (cls == reporter.seconds.end() || fn == reporter.seconds.end() || fn->second <= 0)
            continue;
        std::printf(
            "one node, %s operand: class interface %.3f us, function interface %.3f us, "
            "ratio %.3f\n",
            form, cls->second * 1e6, fn->second * 1e6, cls->second / fn->second);
    }
    benchmark::Shutdown();
    return 0;
}
