// The geometric image transforms of one library next to a direct host loop
// that computes the same pixels (one thread, the same sampling rules), both
// timed in each iteration of one run: bilinear resize of a 2048 x 2048 f32
// image to 4096 x 4096, its rotation by 30 degrees, and a perspective
// transform. The counter host_per_device is the host loop's time over the
// library's (above 1: the library is faster). Built once per backend.
#include <quelor.h>
#include "bench_util.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Defined ahead of the two image headers below, so that the code there which uses these names
// compiles as plain host C++: inline functions, long long integers and the standard library's
// floor and round.
#define QL_SAMPLE_FN inline
#define QL_SAMPLE_LONG long long
#define QL_MATRIX_SRC const
#define QL_FLOORF(x) std::floor(x)
#define QL_ROUNDF(x) std::round(x)
#define QL_FMUL(a, b) ((a) * (b))
#define QL_FADD(a, b) ((a) + (b))
#define QL_FDIV(a, b) ((a) / (b))
#include <image/sampling.h>
#include <image/transform_plan.hpp>

namespace {

using qlbench::check;
using qlbench::Clock;

constexpr dim_t kSide = 2048;

// Pixel i holds (i * 37) mod 251: whole numbers from 0 to 250, exact in float and the same in
// every run. Pixel 7 gives 259 mod 251 = 8.
std::vector<float> image() {
    std::vector<float> v(static_cast<size_t>(kSide * kSide));
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<float>((i * 37) % 251);
    return v;
}

const float kPerspective[9] = {0.9f, 0.1f, 20, -0.05f, 1.1f, 10, 0.00005f, 0.00002f, 1};

// The four weights add up to 1: with a = 0.25 and b = 0.5 they are 0.375, 0.125, 0.375 and 0.125.
// The row axis depends on y alone, so it is worked out once per row. out has to hold ow * oh
// values.
void hostResize(const std::vector<float> &in, std::vector<float> &out, dim_t ow, dim_t oh) {
    // Source pixels per output pixel: 2048 / 4096 = 0.5, so the source position moves half a pixel
    // per step.
    const float xf = float(kSide) / float(ow), yf = float(kSide) / float(oh);
    for (int y = 0; y < oh; ++y) {
        const ql_resize_axis ay = ql_resize_bilinear_axis(y, yf, kSide);
        for (int x = 0; x < ow; ++x) {
            const ql_resize_axis ax = ql_resize_bilinear_axis(x, xf, kSide);
            const float a = ay.frac, b = ax.frac;
            const float *r0 = &in[size_t(ay.i0 * kSide)], *r1 = &in[size_t(ay.i1 * kSide)];
            out[size_t(y * ow + x)] = (1 - a) * (1 - b) * r0[ax.i0] + a * (1 - b) * r1[ax.i0] +
                                      (1 - a) * b * r0[ax.i1] + a * b * r1[ax.i1];
        }
    }
}

// Works backwards from the output: the matrix maps an output pixel to a source position, and up to
// four pixels around it are blended. Writes kSide * kSide values; the rest of a larger out is left
// alone.
void hostWarp(const std::vector<float> &in, std::vector<float> &out, const float *m,
              bool perspective) {
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const ql_point p = ql_map_position(m, perspective ? 1 : 0, x, y);
            const ql_bilinear_cell c = ql_bilinear_at(p.x, p.y, kSide, kSide);
            float v = 0;
            // With no usable neighbour the division by wsum is skipped and the pixel stays 0.
            if (c.flags) {
                QL_CELL_WEIGHTS(float, c, w00, w01, w10, w11, wsum);
                const size_t i = size_t(c.y) * kSide + size_t(c.x);
                float s = 0;
                // Each flag guards its own read. At c.x = 2047 the index i + 1 would be the first
                // pixel of the next row, and in the last row i + kSide lies past the end of the
                // vector.
                if (c.flags & QL_CELL_00) s += w00 * in[i];
                if (c.flags & QL_CELL_10) s += w10 * in[i + kSide];
                if (c.flags & QL_CELL_01) s += w01 * in[i + 1];
                if (c.flags & QL_CELL_11) s += w11 * in[i + kSide + 1];
                v = s / wsum;
            }
            out[size_t(y) * kSide + size_t(x)] = v;
        }
}

enum class Case { Resize, Rotate, Perspective };

ql_err runLibrary(Case which, ql_array in, ql_array tf, ql_array *out) {
    switch (which) {
        case Case::Resize:
            return ql_resize(out, in, 2 * kSide, 2 * kSide, QL_INTERP_BILINEAR);
        case Case::Rotate:
            // Pi / 6 radians, 30 degrees; runHost builds its matrix from the same literal, and the
            // two have to change together.
            return ql_rotate(out, in, 0.5235988f, true, QL_INTERP_BILINEAR);
        default:
            return ql_transform(out, in, tf, 0, 0, QL_INTERP_BILINEAR, true);
    }
}

void runHost(Case which, const std::vector<float> &in, std::vector<float> &out) {
    switch (which) {
        case Case::Resize:
            hostResize(in, out, 2 * kSide, 2 * kSide);
            break;
        case Case::Rotate: {
            const auto m = common::rotationMatrix(0.5235988f, kSide, kSide, kSide, kSide);
            hostWarp(in, out, m.data(), false);
            break;
        }
        default:
            hostWarp(in, out, kPerspective, true);
            break;
    }
}

void AgainstHostLoop(benchmark::State &state, Case which) {
    const std::vector<float> host = image();
    // Sized for the resize, 4 * 2048 * 2048 = 16777216 floats; the warps fill the first quarter.
    std::vector<float> hostOut(static_cast<size_t>(4 * kSide * kSide));
    const dim_t dims[2] = {kSide, kSide}, tdims[2] = {3, 3};
    ql_array in = nullptr, tf = nullptr;
    check(ql_create_array(&in, host.data(), 2, dims, f32), state);
    check(ql_create_array(&tf, kPerspective, 2, tdims, f32), state);
    // The clock stops after ql_sync, so work still pending on the device counts, and before the
    // release, which does not.
    const auto library = [&]() {
        const Clock::time_point start = Clock::now();
        ql_array out = nullptr;
        check(runLibrary(which, in, tf, &out), state);
        check(ql_sync(-1), state);
        const double t = qlbench::seconds(start, Clock::now());
        if (out) ql_release_array(out);
        return t;
    };
    // Warm-up outside the timing: programs built, buffers in the cache.
    library();
    double libraryTotal = 0, hostTotal = 0;
    for (auto _ : state) {
        const double t = library();
        const Clock::time_point start = Clock::now();
        runHost(which, host, hostOut);
        benchmark::DoNotOptimize(hostOut.data());
        hostTotal += qlbench::seconds(start, Clock::now());
        libraryTotal += t;
        // Manual time: the framework reports the library alone, and the host loop shows only
        // through the counter.
        state.SetIterationTime(t);
    }
    state.counters["host_per_device"] = hostTotal / libraryTotal;
    ql_release_array(tf);
    ql_release_array(in);
}

BENCHMARK_CAPTURE(AgainstHostLoop, resize_bilinear_2048_to_4096, Case::Resize)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AgainstHostLoop, rotate_30_degrees, Case::Rotate)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(AgainstHostLoop, perspective, Case::Perspective)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
