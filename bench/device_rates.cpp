// The array language through qlopencl next to hand-written OpenCL kernels
// that move the same bytes on the same device, measured in the same run,
// each step of the library alternating with one of its reference:
//  - reductions (whole array; sums along dimensions 0 to 3, the minimum
//    along 0) against a kernel that reads the same bytes, each work-item
//    summing a contiguous share or a strided share as float4 loads (the
//    faster of the two is the reference);
//  - cumulative sums along dimensions 0 and 1 and of a vector against a
//    copy kernel (read and write the same bytes, float4, contiguous shares);
//  - where of 2^24 elements of which 10% are non-zero against a kernel that
//    reads the input and writes as many u32 values as where returns;
//  - variance along dimensions 0 and 1 against the read reference, and
//    against the library's own sum of the same data (var_to_sum).
// Each prints the library's rate in bytes moved per second, the reference's
// and their ratio (to_reference, 1 = as fast as the hand-written kernel),
// and the ratio against the plainest copy, one work-item per float4 of
// 2^24 f32 read and written (to_plain_copy; 0.70 is the goal of the
// cumulative sums and of where), timed in the same iterations.
// Through qlcuda the benchmark reports nothing: the references are OpenCL.
#include <quelor.h>
#include "bench_util.hpp"
#include "cl_reference.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using qlbench::check;
using qlbench::seconds;

#ifdef QL_BUILD_OPENCL_BACKEND

ql_array makeInput(const std::vector<dim_t> &dims, benchmark::State &state, int every = 0) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    std::vector<float> host(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++) {
        // every > 0: one element in `every` non-zero, scattered.
        const unsigned h = unsigned(i) * 2654435761u;
        host[size_t(i)] =
            every > 0 ? ((h >> 8) % unsigned(every) == 0 ? 1.0f : 0.0f) : float(i % 7) - 3.0f;
    }
    ql_array a = nullptr;
    check(ql_create_array(&a, host.data(), unsigned(dims.size()), dims.data(), f32), state);
    return a;
}

const char *kKernels = R"(
__kernel void chunk_sum(__global const float4 *in, __global float *out, uint n4) {
    const size_t g = get_global_id(0), items = get_global_size(0);
    const size_t share = (n4 + items - 1) / items;
    const size_t first = g * share, last = min((size_t)n4, first + share);
    float4 acc = (float4)(0.0f);
    for (size_t i = first; i < last; i++) acc += in[i];
    out[g] = acc.x + acc.y + acc.z + acc.w;
}
__kernel void stride_sum(__global const float4 *in, __global float *out, uint n4) {
    const size_t gid = get_global_id(0), step = get_global_size(0);
    float4 acc = (float4)(0.0f);
    for (size_t i = gid; i < n4; i += step) acc += in[i];
    out[gid] = acc.x + acc.y + acc.z + acc.w;
}
__kernel void copy4(__global const float4 *in, __global float4 *out, uint n4) {
    const size_t g = get_global_id(0), items = get_global_size(0);
    const size_t share = (n4 + items - 1) / items;
    const size_t first = g * share, last = min((size_t)n4, first + share);
    for (size_t i = first; i < last; i++) out[i] = in[i];
}
/* The plainest copy: one work-item per float4. */
__kernel void copy_plain(__global const float4 *in, __global float4 *out) {
    const size_t g = get_global_id(0);
    out[g] = in[g];
}
/* Reads n4 float4 values and writes m u32 values, both in contiguous shares. */
__kernel void read_then_write(__global const float4 *in, __global uint *out, uint n4, uint m) {
    const size_t g = get_global_id(0), items = get_global_size(0);
    const size_t share = (n4 + items - 1) / items;
    const size_t first = g * share, last = min((size_t)n4, first + share);
    float4 acc = (float4)(0.0f);
    for (size_t i = first; i < last; i++) acc += in[i];
    const size_t oshare = (m + items - 1) / items;
    const size_t ofirst = g * oshare, olast = min((size_t)m, ofirst + oshare);
    const uint v = (uint)(acc.x + acc.y + acc.z + acc.w);
    for (size_t i = ofirst; i < olast; i++) out[i] = v + (uint)i;
}
)";

enum class Traffic { read, readWrite, readThenWrite };

// The hand-written kernels over buffers of n floats (and m u32 outputs) on
// the library's context and queue.
class Reference {
  public:
    Reference(dim_t n, dim_t m, benchmark::State &state)
        : cl_(kKernels, {"chunk_sum", "stride_sum", "copy4", "read_then_write", "copy_plain"}),
          n4_(cl_uint(n / 4)),
          m_(cl_uint(m)) {
        if (cl_.ok()) {
            std::vector<float> host(size_t(n4_) * 4, 1.0f);
            in_ = cl_.buffer(host.size() * sizeof(float), host.data());
            out_ = cl_.buffer(std::max(size_t(n4_) * 16, size_t(m_) * 4 + 4));
            small_ = cl_.buffer(cl_.items() * sizeof(float));
        }
        if (!cl_.ok()) state.SkipWithError("the reference kernels failed");
    }

    // One pass of the traffic's kernel, waited for; reads take the faster
    // of the two reading kernels.
    double time(Traffic traffic) {
        if (!cl_.ok()) return 1;
        switch (traffic) {
            case Traffic::read:
                return std::min(run(0, small_, false), run(1, small_, false));
            case Traffic::readWrite:
                return run(2, out_, false);
            case Traffic::readThenWrite:
                return run(3, out_, true);
        }
        return 1;
    }

    // One plain copy of the n floats, waited for.
    double plainCopy() {
        if (!cl_.ok()) return 1;
        return cl_.timedLaunch(4, n4_, in_, out_);
    }

  private:
    double run(size_t k, cl_mem out, bool withCount) {
        if (withCount) return cl_.timedLaunch(k, cl_.items(), in_, out, n4_, m_);
        return cl_.timedLaunch(k, cl_.items(), in_, out, n4_);
    }

    qlbench::ClReference cl_;
    cl_uint n4_, m_;
    cl_mem in_ = nullptr, out_ = nullptr, small_ = nullptr;
};

// Alternates op with its reference (both waited for) and reports the rates
// of `bytes` moved by each and their ratio.
void compare(benchmark::State &state, dim_t elements, dim_t outputs, Traffic traffic, double bytes,
             const std::function<void()> &op) {
    Reference ref(elements, outputs, state);
    op();  // builds the programs
    ref.time(traffic);
    ref.plainCopy();
    double opSec = 0, refSec = 0, plainSec = 0;
    for (auto _ : state) {
        refSec += ref.time(traffic);
        plainSec += ref.plainCopy();
        const auto t0 = Clock::now();
        op();
        opSec += seconds(t0, Clock::now());
    }
    const double total = bytes * double(state.iterations());
    state.counters["ql_GBps"] = total / opSec / 1e9;
    state.counters["reference_GBps"] = total / refSec / 1e9;
    state.counters["to_reference"] = refSec / opSec;
    // The copy moves 8 bytes a float; op moves `bytes`.
    const double copyBytes = double(elements) * 8;
    state.counters["to_plain_copy"] = (bytes / opSec) / (copyBytes / plainSec);
}

void waitFor(ql_array out, benchmark::State &state) {
    check(ql_eval(out), state);
    check(ql_sync(-1), state);
    ql_release_array(out);
}

std::vector<dim_t> shapeFor(int dim) {
    switch (dim) {
        case 0:
        case 1:
            return {4096, 4096};
        case 2:
            return {256, 256, 256};
        default:
            return {256, 256, 1, 256};
    }
}

// The sum of 2^24 f32 over the whole array.
void WholeSum(benchmark::State &state) {
    const dim_t n = dim_t(1) << 24;
    ql_array a = makeInput({n}, state);
    compare(state, n, 0, Traffic::read, double(n) * 4, [&] {
        double re = 0;
        check(ql_sum_all(&re, nullptr, a), state);
        benchmark::DoNotOptimize(re);
    });
    ql_release_array(a);
}

// Arguments: the dimension; 0 the sum, 1 the minimum. 2^24 f32.
void ReduceAlong(benchmark::State &state) {
    const int dim = int(state.range(0));
    const bool isMin = state.range(1) != 0;
    const dim_t n = dim_t(1) << 24;
    ql_array a = makeInput(shapeFor(dim), state);
    compare(state, n, 0, Traffic::read, double(n) * 4, [&] {
        ql_array out = nullptr;
        check(isMin ? ql_min(&out, a, dim) : ql_sum(&out, a, dim), state);
        waitFor(out, state);
    });
    state.SetLabel(isMin ? "min" : "sum");
    ql_release_array(a);
}

// Argument: the dimension of the cumulative sum of 4096 x 4096 f32; 9: a
// vector of 2^24.
void AccumAlong(benchmark::State &state) {
    const int arg = int(state.range(0));
    const dim_t n = dim_t(1) << 24;
    ql_array a = makeInput(arg == 9 ? std::vector<dim_t>{n} : shapeFor(arg), state);
    const int dim = arg == 9 ? 0 : arg;
    compare(state, n, 0, Traffic::readWrite, double(n) * 8, [&] {
        ql_array out = nullptr;
        check(ql_accum(&out, a, dim), state);
        waitFor(out, state);
    });
    state.SetLabel(arg == 9 ? "vector" : "matrix");
    ql_release_array(a);
}

// where of 2^24 f32, one in ten non-zero.
void Where(benchmark::State &state) {
    const dim_t n = dim_t(1) << 24;
    ql_array a = makeInput({n}, state, 10);
    double count = 0;
    check(ql_count_all(&count, nullptr, a), state);
    const dim_t m = dim_t(count);
    compare(state, n, m, Traffic::readThenWrite, double(n) * 4 + double(m) * 4, [&] {
        ql_array out = nullptr;
        check(ql_where(&out, a), state);
        waitFor(out, state);
    });
    ql_release_array(a);
}

// Argument: the dimension of the sample variance of 4096 x 4096 f32; also
// reports its time over that of the library's sum of the same data, timed
// in the same iterations (var_to_sum).
void VarAlong(benchmark::State &state) {
    const int dim = int(state.range(0));
    const dim_t n = dim_t(1) << 24;
    ql_array a = makeInput(shapeFor(dim), state);
    auto along = [&](bool var) {
        ql_array out = nullptr;
        check(var ? ql_var(&out, a, false, dim) : ql_sum(&out, a, dim), state);
        waitFor(out, state);
    };
    double sumSec = 0;
    bool warm = false;  // the first call builds the programs, untimed
    compare(state, n, 0, Traffic::read, double(n) * 4, [&] {
        const auto t0 = Clock::now();
        along(false);
        if (warm) sumSec += seconds(t0, Clock::now());
        warm = true;
        along(true);
    });
    // compare timed the sum and the variance together.
    const double pairSec =
        double(n) * 4 * double(state.iterations()) / (state.counters["ql_GBps"] * 1e9);
    const double refSec = pairSec * state.counters["to_reference"];
    const double varSec = pairSec - sumSec;
    state.counters["var_to_sum"] = varSec / sumSec;
    state.counters["to_reference"] = refSec / varSec;
    state.counters["ql_GBps"] = double(n) * 4 * double(state.iterations()) / varSec / 1e9;
    ql_release_array(a);
}

#endif

}  // namespace

#ifdef QL_BUILD_OPENCL_BACKEND
BENCHMARK(WholeSum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReduceAlong)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(AccumAlong)->Arg(0)->Arg(1)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Where)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VarAlong)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
#else
int main() {
    std::printf("The references of this benchmark are OpenCL kernels: run it through qlopencl.\n");
    return 0;
}
#endif
