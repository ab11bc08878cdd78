// The corner detectors of one library next to a direct host implementation
// of the same definition (one thread), both timed in each iteration of one
// run, on a 2048 x 2048 f32 image of random rectangles: FAST (arc 9, with
// suppression), Harris (5-tap Gaussian window, every corner) and SUSAN
// (radius 3). The counter host_per_device is the host's time over the
// library's (above 1: the library is faster). Built once per backend.
#include "bench_util.hpp"
#include <quelor.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr int kSide = 2048;
enum class Case { Fast, Harris, Susan };

std::vector<float> picture() {
    std::vector<float> img(size_t(kSide) * kSide, 10.0f);
    std::mt19937 gen(17);
    for (int r = 0; r < 20000; ++r) {
        const int w = 3 + int(gen() % 12), h = 3 + int(gen() % 12);
        const int i0 = int(gen() % kSide), j0 = int(gen() % kSide);
        const float v = float(20 + 10 * (gen() % 9));
        for (int j = j0; j < std::min(kSide, j0 + h); ++j)
            for (int i = i0; i < std::min(kSide, i0 + w); ++i) img[size_t(j) * kSide + i] = v;
    }
    return img;
}

int circleJ(int k) { return std::max(-3, std::min(3, std::min(k - 4, 12 - k))); }
int circleI(int k) { return circleJ((k + 4) & 15); }

bool arcOf(unsigned m, int arc) {
    const unsigned twice = m | (m << 16);
    unsigned run = twice;
    for (int k = 1; k < arc; ++k) run &= twice >> k;
    return run != 0;
}

size_t hostFast(const std::vector<float> &img, std::vector<float> &score) {
    const int n = kSide, e = 3;
    std::fill(score.begin(), score.end(), 0.0f);
    for (int j = e; j < n - e; ++j)
        for (int i = e; i < n - e; ++i) {
            const float p = img[size_t(j) * n + i];
            unsigned bright = 0, dark = 0;
            float sb = 0, sd = 0;
            for (int k = 0; k < 16; ++k) {
                const float v = img[size_t(j + circleJ(k)) * n + i + circleI(k)];
                const float w = std::fabs(v - p) - 20.0f;
                if (v >= p + 20.0f) bright |= 1u << k, sb += w;
                if (v <= p - 20.0f) dark |= 1u << k, sd += w;
            }
            if (arcOf(bright, 9) || arcOf(dark, 9)) score[size_t(j) * n + i] = std::max(sb, sd);
        }
    size_t count = 0;
    for (int j = e + 2; j <= n - e - 2; ++j)
        for (int i = e + 2; i <= n - e - 2; ++i) {
            const float v = score[size_t(j) * n + i];
            if (v == 0.0f) continue;
            bool keep = true;
            for (int b = -1; b <= 1 && keep; ++b)
                for (int a = -1; a <= 1; ++a)
                    if ((a || b) && score[size_t(j + b) * n + i + a] >= v) keep = false;
            count += keep;
        }
    return count;
}

size_t hostHarris(const std::vector<float> &img, std::vector<float> &work) {
    const int n = kSide;
    const size_t N = img.size();
    std::vector<float> xx(N), xy(N), yy(N), tmp(N);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const size_t at = size_t(j) * n + i;
            const float g0 = i == 0       ? img[at + 1] - img[at]
                             : i == n - 1 ? img[at] - img[at - 1]
                                          : 0.5f * (img[at + 1] - img[at - 1]);
            const float g1 = j == 0       ? img[at + n] - img[at]
                             : j == n - 1 ? img[at] - img[at - n]
                                          : 0.5f * (img[at + n] - img[at - n]);
            xx[at] = g1 * g1;
            xy[at] = g1 * g0;
            yy[at] = g0 * g0;
        }
    float w[5], sum = 0;
    for (int k = 0; k < 5; ++k) sum += (w[k] = std::exp(-float((k - 2) * (k - 2)) / 2.0f));
    for (float &v : w) v /= sum;
    for (std::vector<float> *p : {&xx, &xy, &yy}) {
        std::vector<float> &a = *p;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float s = 0;
                for (int k = -2; k <= 2; ++k)
                    if (i + k >= 0 && i + k < n) s += w[k + 2] * a[size_t(j) * n + i + k];
                tmp[size_t(j) * n + i] = s;
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float s = 0;
                for (int k = -2; k <= 2; ++k)
                    if (j + k >= 0 && j + k < n) s += w[k + 2] * tmp[size_t(j + k) * n + i];
                a[size_t(j) * n + i] = s;
            }
    }
    for (size_t i = 0; i < N; ++i) {
        const float tr = xx[i] + yy[i];
        work[i] = xx[i] * yy[i] - xy[i] * xy[i] - 0.04f * tr * tr;
    }
    size_t count = 0;
    for (int j = 4; j < n - 4; ++j)
        for (int i = 4; i < n - 4; ++i) {
            const float v = work[size_t(j) * n + i];
            bool keep = v >= 1000.0f;
            for (int b = -1; b <= 1 && keep; ++b)
                for (int a = -1; a <= 1; ++a)
                    if ((a || b) && work[size_t(j + b) * n + i + a] >= v) keep = false;
            count += keep;
        }
    return count;
}

size_t hostSusan(const std::vector<float> &img, std::vector<float> &resp) {
    const int n = kSide, e = 3, r = 3;
    for (int j = e; j < n - e; ++j)
        for (int i = e; i < n - e; ++i) {
            const float c = img[size_t(j) * n + i];
            float s = 0;
            for (int a = -r; a <= r; ++a)
                for (int b = -r; b <= r; ++b)
                    if (a * a + b * b < r * r)
                        s +=
                            std::exp(-std::pow((img[size_t(j + b) * n + i + a] - c) / 10.0f, 6.0f));
            resp[size_t(j) * n + i] = s < 18.0f ? 18.0f - s : 0.0f;
        }
    size_t count = 0;
    for (int j = e + 1; j <= n - e - 2; ++j)
        for (int i = e + 1; i <= n - e - 2; ++i) {
            const float v = resp[size_t(j) * n + i];
            bool keep = true;
            for (int b = -1; b <= 1 && keep; ++b)
                for (int a = -1; a <= 1; ++a)
                    if ((a || b) && resp[size_t(j + b) * n + i + a] >= v) keep = false;
            count += keep;
        }
    return count;
}

void AgainstHost(benchmark::State &state, Case which) {
    const std::vector<float> img = picture();
    std::vector<float> work(img.size());
    ql_array in = nullptr;
    const dim_t dims[2] = {kSide, kSide};
    check(ql_create_array(&in, img.data(), 2, dims, f32), state);
    const auto library = [&]() {
        const Clock::time_point start = Clock::now();
        ql_features feat = nullptr;
        if (which == Case::Fast)
            check(ql_fast(&feat, in, 20.0f, 9, true, 1.0f, 3), state);
        else if (which == Case::Harris)
            check(ql_harris(&feat, in, 0, 1000.0f, 1.0f, 0, 0.04f), state);
        else
            check(ql_susan(&feat, in, 3, 10.0f, 18.0f, 1.0f, 3), state);
        check(ql_sync(-1), state);
        const double t = qlbench::seconds(start, Clock::now());
        if (feat) ql_release_features(feat);
        return t;
    };
    // Warm-up outside the timing: programs built, buffers in the cache.
    library();
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        const double t = library();
        const Clock::time_point start = Clock::now();
        const size_t found = which == Case::Fast     ? hostFast(img, work)
                             : which == Case::Harris ? hostHarris(img, work)
                                                     : hostSusan(img, work);
        benchmark::DoNotOptimize(found);
        hostTotal += qlbench::seconds(start, Clock::now());
        libraryTotal += t;
        state.SetIterationTime(t);
    }
    state.counters["host_per_device"] = hostTotal / libraryTotal;
    ql_release_array(in);
}

BENCHMARK_CAPTURE(AgainstHost, fast_2048x2048_f32, Case::Fast)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AgainstHost, harris_2048x2048_f32, Case::Harris)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AgainstHost, susan_2048x2048_f32, Case::Susan)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
