// The edge-preserving smoothing filters of a 2048 x 2048 f32 image through
// the library's entry points, next to a direct host loop over the same data
// in the same run (counter `library_per_host`): the bilateral filter with
// spatial sigma 2 (a 7 x 7 window) and the grey mean shift with spatial
// sigma 2 and three iterations.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr dim_t kSide = 2048;
constexpr float kSpace = 2.0f, kColor = 30.0f;
constexpr unsigned kIter = 3;

std::vector<float> imageValues() {
    std::vector<float> v(static_cast<size_t>(kSide * kSide));
    // The modulus keeps the values at whole numbers from 0 to 250. The divisor 2048 is the row
    // length, so it has to follow kSide if that changes.
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<float>((i * 37 + i / 2048) % 251);
    return v;
}

// Coordinates off the image repeat the nearest edge pixel: -3 becomes 0 and 2050 becomes 2047.
dim_t clampTo(dim_t v) { return std::min(std::max(v, dim_t(0)), kSide - 1); }

// The cast truncates, so sigma 2 gives 3 and a 7-wide window; a sigma of 0.5 would give 0 and is
// raised to 1.
int radiusOf(float sigma) { return std::max(1, int(1.5f * sigma)); }

void hostBilateral(const std::vector<float> &in, std::vector<float> &out) {
    const int r = radiusOf(kSpace);
    const int w = 2 * r + 1;
    // The spatial weights depend only on the offset, so they are computed once per call. Offset
    // (-3, -3) lands at index 0 and the centre (0, 0) at 3 + 3 * 7 = 24, where the weight is
    // exp(0) = 1.
    std::vector<float> spatial(size_t(w * w));
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            spatial[size_t(i + r + (j + r) * w)] =
                std::exp(float(i * i + j * j) / (-2.0f * kSpace * kSpace));
    for (dim_t y = 0; y < kSide; ++y)
        for (dim_t x = 0; x < kSide; ++x) {
            const float c = in[size_t(x + y * kSide)];
            float res = 0, norm = 0;
            for (int j = -r; j <= r; ++j) {
                const float *row = &in[size_t(clampTo(y + j) * kSide)];
                for (int i = -r; i <= r; ++i) {
                    const float v = row[clampTo(x + i)];
                    const float d = c - v;
                    const float wt = spatial[size_t(i + r + (j + r) * w)] *
                                     std::exp((d * d) / (-2.0f * kColor * kColor));
                    norm += wt;
                    res += v * wt;
                }
            }
            // The centre pixel adds a weight of 1, so norm is at least 1 and the division is
            // defined.
            out[size_t(x + y * kSide)] = res / norm;
        }
}

void hostMeanShift(const std::vector<float> &in, std::vector<float> &out) {
    const int r = radiusOf(kSpace);
    // Squared once so the range test needs no root: with c = 70, a value of 100 gives 900 <= 900
    // and still counts.
    const float cvar = kColor * kColor;
    for (dim_t y = 0; y < kSide; ++y)
        for (dim_t x = 0; x < kSide; ++x) {
            float c = in[size_t(x + y * kSide)];
            for (unsigned it = 0; it < kIter; ++it) {
                float sum = 0;
                int count = 0, sx = 0, sy = 0;
                for (int j = -r; j <= r; ++j) {
                    const float *row = &in[size_t(clampTo(y + j) * kSide)];
                    for (int i = -r; i <= r; ++i) {
                        const float v = row[clampTo(x + i)];
                        if ((c - v) * (c - v) <= cvar) {
                            sum += v;
                            sx += i;
                            sy += j;
                            ++count;
                        }
                    }
                }
                // The first pass counts at least the centre pixel, whose difference is 0. The
                // guard keeps a later pass from dividing by zero and leaves c at its last mean.
                if (count == 0) break;
                const float m = sum / float(count);
                const int mx = int(float(sx) / float(count) + 0.5f);
                const int my = int(float(sy) / float(count) + 0.5f);
                const float change = (m - c) * (m - c);
                // Assigned before the stopping test, so an early exit still writes the newest
                // mean.
                c = m;
                if (float(std::abs(sy - my) + std::abs(sx - mx)) + change <= 1.0f) break;
            }
            out[size_t(x + y * kSide)] = c;
        }
}

enum class Filter { Bilateral, MeanShift };

void AgainstHostLoop(benchmark::State &state, Filter which) {
    const std::vector<float> image = imageValues();
    const dim_t dims[2] = {kSide, kSide};
    ql_array in = nullptr;
    check(ql_create_array(&in, image.data(), 2, dims, f32), state);
    ql_array out = nullptr;
    // Each call frees the previous result before making a new one, so one output is alive at a
    // time and the last is released after the loop. Clearing the handle first avoids a second
    // release if the filter call fails without setting it.
    auto library = [&] {
        if (out) ql_release_array(out);
        out = nullptr;
        check(which == Filter::Bilateral ? ql_bilateral(&out, in, kSpace, kColor, false)
                                         : ql_mean_shift(&out, in, kSpace, kColor, kIter, false),
              state);
        // Waits for the device, so the interval around this lambda covers the filtering and not
        // just its launch.
        check(ql_sync(-1), state);
    };
    library();  // programs built, buffers in the cache
    std::vector<float> hostOut(image.size());
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        Clock::time_point a = Clock::now();
        library();
        Clock::time_point b = Clock::now();
        if (which == Filter::Bilateral)
            hostBilateral(image, hostOut);
        else
            hostMeanShift(image, hostOut);
        benchmark::DoNotOptimize(hostOut.data());
        Clock::time_point c = Clock::now();
        libraryTotal += qlbench::seconds(a, b);
        hostTotal += qlbench::seconds(b, c);
        // Only the library's share is reported as the iteration time; the host loop shows up
        // solely in the ratio, where 0.1 would mean the library takes a tenth of the host's time.
        state.SetIterationTime(qlbench::seconds(a, b));
    }
    state.counters["library_per_host"] = libraryTotal / hostTotal;
    ql_release_array(out);
    ql_release_array(in);
}

// The iteration count is fixed because manual time leaves out the host loop, which here weighs
// 2048 * 2048 * 49, about 205 million, samples per iteration.
BENCHMARK_CAPTURE(AgainstHostLoop, bilateral_7x7_f32_2048, Filter::Bilateral)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(AgainstHostLoop, mean_shift_7x7_f32_2048, Filter::MeanShift)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
