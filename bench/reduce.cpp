// Reductions against a reference measured in the same run: the whole-array
// f32 sum of 2^25 elements, the sums along dimensions 0 and 1 and the minimum
// along dimension 0 of a 4096 x 4096 f32 matrix. Through qlopencl the
// reference is a hand-written OpenCL kernel on the same device that streams
// the same bytes (each work-item sums a strided share of the input as float4
// loads and writes one value); through qlcuda it is the library's own copy
// of the array. Each reports the bytes it reads per second next to the
// reference's rate, and their ratio (to_reference, 1 = as fast as the
// reference). Built once per backend library.
#include <quelor.h>
#include "bench_util.hpp"
#include "cl_reference.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using qlbench::check;
using qlbench::seconds;

ql_array makeInput(const std::vector<dim_t> &dims, benchmark::State &state) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    std::vector<float> host(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) host[size_t(i)] = float(i % 7) - 3.0f;
    ql_array a = nullptr;
    check(ql_create_array(&a, host.data(), unsigned(dims.size()), dims.data(), f32), state);
    return a;
}

#ifdef QL_BUILD_OPENCL_BACKEND
const char *kStream = R"(
__kernel void stream_sum(__global const float4 *in, __global float *out, uint n4) {
    const size_t gid = get_global_id(0), step = get_global_size(0);
    float4 acc = (float4)(0.0f);
    for (size_t i = gid; i < n4; i += step) acc += in[i];
    out[gid] = acc.x + acc.y + acc.z + acc.w;
}
)";

// The reference: one pass of the streaming kernel over a buffer of the
// same size as the reduced array, on the library's context and queue.
class Reference {
  public:
    Reference(dim_t elements, benchmark::State &state)
        : cl_(kStream, {"stream_sum"}), n4_(cl_uint(elements / 4)) {
        if (cl_.ok()) {
            std::vector<float> host(size_t(n4_) * 4, 1.0f);
            in_ = cl_.buffer(host.size() * sizeof(float), host.data());
            out_ = cl_.buffer(cl_.items() * sizeof(float));
        }
        if (!cl_.ok()) state.SkipWithError("the reference kernel failed");
    }
    // One pass, waited for.
    double time() {
        if (!cl_.ok()) return 1;
        return cl_.timedLaunch(0, cl_.items(), in_, out_, n4_);
    }

  private:
    qlbench::ClReference cl_;
    cl_uint n4_;
    cl_mem in_ = nullptr, out_ = nullptr;
};
#else
// The reference: one copy of the array, waited for.
class Reference {
  public:
    Reference(ql_array a, benchmark::State &state) : a_(a), state_(state) {}
    double time() {
        const auto t0 = Clock::now();
        ql_array c = nullptr;
        check(ql_copy_array(&c, a_), state_);
        check(ql_sync(-1), state_);
        const auto t1 = Clock::now();
        ql_release_array(c);
        return seconds(t0, t1);
    }

  private:
    ql_array a_;
    benchmark::State &state_;
};
#endif

template <typename Reduce>
void compareWithReference(benchmark::State &state, ql_array a, dim_t elements, Reduce reduce) {
#ifdef QL_BUILD_OPENCL_BACKEND
    static_cast<void>(a);  // the OpenCL reference makes its own input
    Reference ref(elements, state);
#else
    Reference ref(a, state);
#endif
    reduce();  // builds the programs
    ref.time();
    double reduceSec = 0, refSec = 0;
    for (auto _ : state) {
        refSec += ref.time();
        const auto t0 = Clock::now();
        reduce();
        reduceSec += seconds(t0, Clock::now());
    }
    const double bytes = double(elements) * sizeof(float) * double(state.iterations());
    state.counters["ql_GBps"] = bytes / reduceSec / 1e9;
    state.counters["reference_GBps"] = bytes / refSec / 1e9;
    state.counters["to_reference"] = refSec / reduceSec;
}

void WholeArraySum(benchmark::State &state) {
    const dim_t n = dim_t(1) << 25;
    ql_array a = makeInput({n}, state);
    compareWithReference(state, a, n, [&] {
        double re = 0;
        check(ql_sum_all(&re, nullptr, a), state);
        benchmark::DoNotOptimize(re);
    });
    ql_release_array(a);
}

// Arguments: the dimension, and 0 for the sum or 1 for the minimum.
void MatrixReduce(benchmark::State &state) {
    const int dim = int(state.range(0));
    const bool isMin = state.range(1) != 0;
    const dim_t n = 4096;
    ql_array a = makeInput({n, n}, state);
    compareWithReference(state, a, n * n, [&] {
        ql_array out = nullptr;
        check(isMin ? ql_min(&out, a, dim) : ql_sum(&out, a, dim), state);
        check(ql_sync(-1), state);
        ql_release_array(out);
    });
    state.SetLabel(isMin ? "min" : "sum");
    ql_release_array(a);
}

}  // namespace

BENCHMARK(WholeArraySum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MatrixReduce)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
