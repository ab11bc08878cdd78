// Image operations of one library next to a direct host loop that computes
// the same result (one thread), both timed in each iteration of one run: a
// 256-bin histogram of a 4096 x 4096 u8 image, RGB to HSV of a 2048 x 2048 x
// 3 f32 image, and the connected components (4-connectivity, f32 labels) of
// a 2048 x 2048 noise image with half its pixels set. The counter
// host_per_device is the host loop's time over the library's (above 1: the
// library is faster). Built once per backend.
#include "bench_util.hpp"
#include <quelor.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#define QL_DEVICE_OP inline
#include <image/image_rules.h>

namespace {

using qlbench::check;
using qlbench::Clock;

// The checks come first because converting a NaN or an out-of-range float to int is undefined.
// 2147483647.0f rounds to 2147483648.0f, so >= catches the first value that does not fit. The
// lowest int is spelled as a subtraction since 2147483648 itself is no int.
inline int towardZero(float v) {
    if (v != v) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return int(v);
}

// Takes towardZero as its float-to-int conversion, so it has to stand below that function.
QL_DEFINE_HSV_RULES(float, , towardZero)

constexpr dim_t kHistSide = 4096;
constexpr dim_t kSide = 2048;

enum class Case { Histogram, Hsv, Regions };

struct Inputs {
    std::vector<unsigned char> bytes;
    std::vector<float> rgb;
    std::vector<unsigned char> bits;
};

Inputs inputs() {
    Inputs in;
    // One generator with a fixed seed feeds all three inputs in turn, so the data repeat from run
    // to run, and a change to the size of one input changes the ones filled after it.
    std::mt19937 gen(1);
    in.bytes.resize(size_t(kHistSide * kHistSide));
    for (auto &v : in.bytes) v = static_cast<unsigned char>(gen());
    in.rgb.resize(size_t(kSide * kSide * 3));
    // A thousand levels from 0 to 1, both ends included: 999 / 999.0f = 1.
    for (auto &v : in.rgb) v = float(gen() % 1000) / 999.0f;
    in.bits.resize(size_t(kSide * kSide));
    for (auto &v : in.bits) v = gen() % 2;
    return in;
}

void hostHistogram(const std::vector<unsigned char> &in, std::vector<unsigned> &bins) {
    std::fill(bins.begin(), bins.end(), 0u);
    const float step = 255.0f / 256.0f;
    for (unsigned char v : in) {
        // step is 0.99609375, so 128 gives 128.5 and bin 128, while 255 gives 256 and needs the
        // clamp below to land in bin 255.
        int bin = towardZero(float(v) / step);
        bin = bin < 0 ? 0 : (bin > 255 ? 255 : bin);
        ++bins[size_t(bin)];
    }
}

void hostHsv(const std::vector<float> &in, std::vector<float> &out) {
    // The channels lie one after the other: red of pixel i at i, green at i + 4194304, blue at i +
    // 8388608; the result uses the same layout.
    const size_t plane = size_t(kSide * kSide);
    for (size_t i = 0; i < plane; ++i)
        ql_rgb_to_hsv(in[i], in[i + plane], in[i + 2 * plane], &out[i], &out[i + plane],
                      &out[i + 2 * plane]);
}

// A flood fill in memory order: regions numbered by their first pixel.
void hostRegions(const std::vector<unsigned char> &img, std::vector<float> &out,
                 std::vector<int> &stack) {
    // out doubles as the visited mark, 0 for not yet labelled, and is reused between iterations,
    // so it has to be cleared first.
    std::fill(out.begin(), out.end(), 0.0f);
    // Counting in float is exact up to 16777216, well above the 4194304 pixels.
    float next = 0;
    const int n = int(kSide * kSide), w = int(kSide);
    for (int p = 0; p < n; ++p) {
        if (!img[size_t(p)] || out[size_t(p)] != 0) continue;
        out[size_t(p)] = ++next;
        stack.assign(1, p);
        while (!stack.empty()) {
            const int q = stack.back();
            stack.pop_back();
            const int x = q % w, y = q / w;
            // The x tests stop a step from wrapping round: pixel 2048 is at x = 0, and q - 1 would
            // be the end of the row above. -1 marks a neighbour outside the image.
            const int around[4] = {x > 0 ? q - 1 : -1, x + 1 < w ? q + 1 : -1, y > 0 ? q - w : -1,
                                   y + 1 < w ? q + w : -1};
            for (int r : around)
                if (r >= 0 && img[size_t(r)] && out[size_t(r)] == 0) {
                    // Labelled when pushed, not when popped, so a pixel enters the stack at most
                    // once.
                    out[size_t(r)] = next;
                    stack.push_back(r);
                }
        }
    }
}

void AgainstHostLoop(benchmark::State &state, Case which) {
    const Inputs host = inputs();
    std::vector<unsigned> bins(256);
    std::vector<float> hsv(host.rgb.size()), labels(host.bits.size());
    std::vector<int> stack;
    ql_array in = nullptr;
    if (which == Case::Histogram) {
        const dim_t dims[2] = {kHistSide, kHistSide};
        check(ql_create_array(&in, host.bytes.data(), 2, dims, u8), state);
    } else if (which == Case::Hsv) {
        const dim_t dims[3] = {kSide, kSide, 3};
        check(ql_create_array(&in, host.rgb.data(), 3, dims, f32), state);
    } else {
        const dim_t dims[2] = {kSide, kSide};
        check(ql_create_array(&in, host.bits.data(), 2, dims, b8), state);
    }
    const auto library = [&]() {
        const Clock::time_point start = Clock::now();
        ql_array out = nullptr;
        if (which == Case::Histogram)
            check(ql_histogram(&out, in, 256, 0.0, 255.0), state);
        else if (which == Case::Hsv)
            check(ql_rgb2hsv(&out, in), state);
        else
            check(ql_regions(&out, in, QL_CONNECTIVITY_4, f32), state);
        check(ql_sync(-1), state);
        const double t = qlbench::seconds(start, Clock::now());
        if (out) ql_release_array(out);
        return t;
    };
    // DoNotOptimize keeps the compiler from dropping a host loop whose result is not read.
    const auto runHost = [&]() {
        if (which == Case::Histogram) {
            hostHistogram(host.bytes, bins);
            benchmark::DoNotOptimize(bins.data());
        } else if (which == Case::Hsv) {
            hostHsv(host.rgb, hsv);
            benchmark::DoNotOptimize(hsv.data());
        } else {
            hostRegions(host.bits, labels, stack);
            benchmark::DoNotOptimize(labels.data());
        }
    };
    // Warm-up outside the timing: programs built, buffers in the cache.
    library();
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        const double t = library();
        const Clock::time_point start = Clock::now();
        runHost();
        hostTotal += qlbench::seconds(start, Clock::now());
        libraryTotal += t;
        state.SetIterationTime(t);
    }
    // Ratio of sums over the same iterations: 0.9 s on the host against 0.3 s for the library
    // gives 3.
    state.counters["host_per_device"] = hostTotal / libraryTotal;
    ql_release_array(in);
}

BENCHMARK_CAPTURE(AgainstHostLoop, histogram_256_bins_4096x4096_u8, Case::Histogram)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AgainstHostLoop, rgb2hsv_2048x2048x3_f32, Case::Hsv)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AgainstHostLoop, regions_2048x2048_half_set, Case::Regions)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
