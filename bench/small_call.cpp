// The fixed cost of a call: element-wise calls on a 1-element array, where
// the work is nothing and the time is the library's own (the call, the
// deferred tree's lookup, the launch, the wait). Measured as
//   threshold_1  one comparison, evaluated and waited for;
//   chain_1      four calls in a row (a blur-like add, a scale, a compare
//                and a cast), each evaluated, one wait at the end;
// and, beside qlopencl, the reference: a hand-written OpenCL kernel of the
// same comparison on one work-item, launched on the library's own queue and
// waited for. After the run the ratios library / reference are printed
// (1 = the library costs what the device's launch costs). Built once per
// backend library; the reference only beside qlopencl.
#include <quelor.h>
#include "bench_util.hpp"
#include "cl_reference.hpp"
#include "ratio_reporter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using qlbench::check;

struct Inputs {
    ql_array a = nullptr, limit = nullptr, two = nullptr;
    Inputs() {
        const float one = 1.5f, half = 0.5f, scale = 2.f;
        const dim_t dims[1] = {1};
        ql_create_array(&a, &one, 1, dims, f32);
        ql_create_array(&limit, &half, 1, dims, f32);
        ql_create_array(&two, &scale, 1, dims, f32);
    }
    ~Inputs() {
        ql_release_array(a);
        ql_release_array(limit);
        ql_release_array(two);
    }
};

void threshold_1(benchmark::State &state) {
    Inputs in;
    for (auto _ : state) {
        ql_array m = nullptr;
        check(ql_gt(&m, in.a, in.limit, false), state);
        check(ql_eval(m), state);
        check(ql_sync(-1), state);
        ql_release_array(m);
    }
}
BENCHMARK(threshold_1)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void chain_1(benchmark::State &state) {
    Inputs in;
    for (auto _ : state) {
        ql_array s = nullptr, p = nullptr, m = nullptr, c = nullptr;
        check(ql_add(&s, in.a, in.limit, false), state);
        check(ql_eval(s), state);
        check(ql_mul(&p, s, in.two, false), state);
        check(ql_eval(p), state);
        check(ql_gt(&m, p, in.limit, false), state);
        check(ql_eval(m), state);
        check(ql_cast(&c, m, f32), state);
        check(ql_eval(c), state);
        check(ql_sync(-1), state);
        ql_release_array(s);
        ql_release_array(p);
        ql_release_array(m);
        ql_release_array(c);
    }
}
BENCHMARK(chain_1)->Unit(benchmark::kMicrosecond)->Repetitions(5);

#ifdef QL_BUILD_OPENCL_BACKEND
const char *const kReference = R"(
kernel void gt(global const float *a, global const float *b, global char *out) {
    const size_t i = get_global_id(0);
    out[i] = a[i] > b[i];
}
)";

void reference_threshold_1(benchmark::State &state) {
    qlbench::ClReference ref(kReference, {"gt"});
    const float one = 1.5f, half = 0.5f;
    cl_mem a = ref.buffer(sizeof one, &one), b = ref.buffer(sizeof half, &half);
    cl_mem out = ref.buffer(1);
    if (!ref.ok()) {
        state.SkipWithError("the reference kernel did not build");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ref.timedLaunch(0, 1, a, b, out));
}
BENCHMARK(reference_threshold_1)->Unit(benchmark::kMicrosecond)->Repetitions(5);
#endif

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto &t = reporter.seconds;
    for (const char *name : {"threshold_1", "chain_1"}) {
        const auto it = t.find(name);
        if (it == t.end()) continue;
        std::printf("%-12s %9.2f us", name, it->second * 1e6);
        const auto ref = t.find("reference_threshold_1");
        if (ref != t.end())
            std::printf("  %6.2f x the hand kernel's launch (%.2f us)", it->second / ref->second,
                        ref->second * 1e6);
        std::printf("\n");
    }
    return 0;
}
