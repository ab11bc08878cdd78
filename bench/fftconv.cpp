// Convolution through the frequency domain and FIR filtering, each against a
// reference measured in the same run:
//  - a 2048 x 2048 f32 image with a 17 x 17 filter through ql_fft_convolve2
//    and through the library's own spatial convolution of the same inputs
//    (counter `fft_per_spatial`);
//  - the same image with a 63 x 63 filter through ql_fft_convolve2, which
//    no spatial kernel of either library takes (at most 289 taps), against
//    the spatial 17 x 17 convolution (counter `fft63_per_spatial17`: the
//    cost of 13.7 times the taps);
//  - ql_fir of 2^22 f32 samples with 127 taps against a direct host loop
//    (counter `library_per_host`).
// Every convolution gives the signal-sized result (QL_CONV_DEFAULT).
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr dim_t kSide = 2048;

std::vector<float> valuesOf(size_t n, int mod, float scale) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = scale * (float((i * 7) % size_t(mod)) - float(mod / 2));
    return v;
}

ql_array deviceArray(const std::vector<float> &values, dim_t d0, dim_t d1) {
    const dim_t dims[2] = {d0, d1};
    ql_array arr = nullptr;
    ql_create_array(&arr, values.data(), 2, dims, f32);
    return arr;
}

// Runs one call into out (releasing the previous result) and waits for it.
template <typename Call>
double timed(benchmark::State &state, ql_array &out, Call call) {
    if (out) ql_release_array(out);
    out = nullptr;
    const Clock::time_point a = Clock::now();
    check(call(&out), state);
    check(ql_sync(-1), state);
    return qlbench::seconds(a, Clock::now());
}

void FftAgainstSpatial(benchmark::State &state, int taps) {
    ql_array image = deviceArray(valuesOf(size_t(kSide * kSide), 13, 1.f), kSide, kSide);
    ql_array small = deviceArray(valuesOf(17 * 17, 7, 0.01f), 17, 17);
    ql_array filter = deviceArray(valuesOf(size_t(taps * taps), 7, 0.01f), taps, taps);
    ql_array fftOut = nullptr, spatialOut = nullptr;
    auto fft = [&](ql_array *out) { return ql_fft_convolve2(out, image, filter, QL_CONV_DEFAULT); };
    auto spatial = [&](ql_array *out) {
        return ql_convolve2(out, image, small, QL_CONV_DEFAULT, QL_CONV_SPATIAL);
    };
    // Plans, programs and kernels are made here.
    timed(state, fftOut, fft);
    timed(state, spatialOut, spatial);
    double fftTotal = 0, spatialTotal = 0;
    for (auto _ : state) {
        const double f = timed(state, fftOut, fft);
        spatialTotal += timed(state, spatialOut, spatial);
        fftTotal += f;
        state.SetIterationTime(f);
    }
    state.counters[taps == 17 ? "fft_per_spatial" : "fft63_per_spatial17"] =
        fftTotal / spatialTotal;
    for (ql_array a : {fftOut, spatialOut, image, small, filter}) ql_release_array(a);
}

void FirAgainstHost(benchmark::State &state) {
    const dim_t n = dim_t(1) << 22, taps = 127;
    const std::vector<float> x = valuesOf(size_t(n), 11, 1.f), b = valuesOf(size_t(taps), 5, 0.1f);
    ql_array hx = deviceArray(x, n, 1), hb = deviceArray(b, taps, 1), out = nullptr;
    auto fir = [&](ql_array *o) { return ql_fir(o, hb, hx); };
    timed(state, out, fir);
    std::vector<float> y(static_cast<size_t>(n));
    auto host = [&] {
        for (dim_t i = 0; i < n; i++) {
            float acc = 0;
            const dim_t top = i + 1 < taps ? i + 1 : taps;
            for (dim_t k = 0; k < top; k++) acc += b[size_t(k)] * x[size_t(i - k)];
            y[size_t(i)] = acc;
        }
    };
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        const double l = timed(state, out, fir);
        const Clock::time_point a = Clock::now();
        host();
        hostTotal += qlbench::seconds(a, Clock::now());
        libraryTotal += l;
        state.SetIterationTime(l);
    }
    benchmark::DoNotOptimize(y.data());
    state.counters["library_per_host"] = libraryTotal / hostTotal;
    for (ql_array a : {out, hx, hb}) ql_release_array(a);
}

BENCHMARK_CAPTURE(FftAgainstSpatial, f32_2048_17x17, 17)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(FftAgainstSpatial, f32_2048_63x63, 63)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(FirAgainstHost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
