// Oriented binary features of one library next to a direct host
// implementation of the same pipeline (one thread), both timed in each
// iteration of one run, on a 2048 x 2048 f32 texture: a pyramid of 4 levels
// of scale 1.5 made by bilinear resampling, the segment test of 9 of 16
// circle pixels with 3 x 3 suppression on every level, the corner response
// of each corner, the strongest of each level's budget (400 in all), their
// orientations and 256-bit descriptors. The counter host_per_device is the
// host's time over the library's (above 1: the library is faster). Built
// once per backend.
#include "bench_util.hpp"
#include <quelor.h>

#include <vision/orb_pattern.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

using qlbench::check;
using qlbench::Clock;

// Builds a synthetic texture, finds oriented features in it with the library and with a plain host
// pipeline, and compares the times. hostOrb drives the host side level by level: resample shrinks
// the previous level, corners picks local peaks of segmentScores, response ranks them, and angle
// and descriptor run only on those that fit the level's budget. Throughout, x is the column and y
// the row, and images are column-major. OrbAgainstHost runs both pipelines in each iteration and
// reports feature counts next to the time ratio.
constexpr dim_t kSide = 2048;
constexpr float kThr = 0.05f;
constexpr unsigned kMaxFeat = 400;
constexpr float kScale = 1.5f;
constexpr unsigned kLevels = 4;
// corners keeps its results at least kEdge + 2 = 24 pixels from the border, which covers the 15
// pixels angle reaches to each side and the 4 pixels response reaches. Lowering kEdge narrows that
// margin, and Image::at does not check its indices.
constexpr int kPatch = 31, kEdge = 22;

// Overlapping bright and dark blobs on grey, column-major.
std::vector<float> texture() {
    std::vector<float> img(size_t(kSide * kSide), 0.5f);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // One blob per 300 pixels, 13981 for this side. The order of the draws fixes the picture, so
    // adding one in between changes every later blob.
    for (int b = 0; b < int(kSide * kSide / 300); ++b) {
        const float cr = unit(gen) * kSide, cc = unit(gen) * kSide, rad = 2 + unit(gen) * 6;
        const float amp = unit(gen) < 0.5f ? -0.4f : 0.4f;
        // The blob is cut off at three times rad, where the Gaussian has fallen to exp(-4.5),
        // about 0.011. The step left there is about 0.004, well under kThr, so the cut makes no
        // corners of its own.
        const int r0 = std::max(0, int(cr - 3 * rad)), r1 = std::min(int(kSide), int(cr + 3 * rad));
        const int c0 = std::max(0, int(cc - 3 * rad)), c1 = std::min(int(kSide), int(cc + 3 * rad));
        for (int c = c0; c < c1; ++c)
            for (int r = r0; r < r1; ++r) {
                const float dr = r - cr, dc = c - cc;
                // Blobs add up where they overlap, so values can leave the range 0 to 1: two
                // bright centres on one pixel give 0.5 + 0.8 = 1.3.
                img[size_t(c) * kSide + size_t(r)] +=
                    amp * std::exp(-(dr * dr + dc * dc) / (2 * rad * rad));
            }
    }
    return img;
}

struct Image {
    dim_t d0 = 0, d1 = 0;
    std::vector<float> px;
    // Column first, then row: d0 is the column length, so neighbouring rows are adjacent in
    // memory.
    float at(dim_t c, dim_t r) const { return px[size_t(c * d0 + r)]; }
};

Image resample(const Image &in, dim_t o0, dim_t o1) {
    Image out{o0, o1, std::vector<float>(size_t(o0 * o1))};
    const float xf = float(in.d0) / float(o0), yf = float(in.d1) / float(o1);
    for (dim_t oy = 0; oy < o1; ++oy)
        for (dim_t ox = 0; ox < o0; ++ox) {
            // Output index 0 falls exactly on input index 0, with no half-pixel shift. From 2048
            // to 1365 the step is about 1.5004, so output row 1 lies about halfway between input
            // rows 1 and 2.
            const float fx = ox * xf, fy = oy * yf;
            const dim_t ix = std::min(dim_t(fx), in.d0 - 1), iy = std::min(dim_t(fy), in.d1 - 1);
            const float b = fx - ix, a = fy - iy;
            // At the far border the second sample is clamped to the last row or column, which
            // repeats the edge pixel.
            const dim_t ix2 = std::min(ix + 1, in.d0 - 1), iy2 = std::min(iy + 1, in.d1 - 1);
            out.px[size_t(oy * o0 + ox)] = (1 - a) * (1 - b) * in.at(iy, ix) +
                                           a * (1 - b) * in.at(iy2, ix) +
                                           (1 - a) * b * in.at(iy, ix2) + a * b * in.at(iy2, ix2);
        }
    return out;
}

// Column and row offsets in order around the circle. The run count in segmentScores relies on
// neighbouring entries being neighbours on the circle.
const int kCircle[16][2] = {{0, 3},  {1, 3},  {2, 2},  {3, 1},   {3, 0},   {3, -1},
                            {2, -2}, {1, -3}, {0, -3}, {-1, -3}, {-2, -2}, {-3, -1},
                            {-3, 0}, {-3, 1}, {-2, 2}, {-1, 3}};

// The segment-test score of each pixel (0 where it is no corner).
std::vector<float> segmentScores(const Image &img) {
    std::vector<float> score(img.px.size(), 0.0f);
    for (dim_t c = kEdge; c < img.d1 - kEdge; ++c)
        for (dim_t r = kEdge; r < img.d0 - kEdge; ++r) {
            const float p = img.at(c, r);
            unsigned bright = 0, dark = 0;
            float sum = 0;
            for (int k = 0; k < 16; ++k) {
                const float q = img.at(c + kCircle[k][0], r + kCircle[k][1]);
                // A circle pixel sets a bit in one mask at most, and in neither if it is within
                // kThr of the centre. The sum takes all 16 differences, including those small
                // ones.
                if (q > p + kThr) bright |= 1u << k;
                if (q < p - kThr) dark |= 1u << k;
                sum += std::fabs(q - p);
            }
            int best = 0;
            for (unsigned m : {bright, dark}) {
                int run = 0;
                // Goes round the circle twice so that a run across the end of the table is counted
                // whole. With bits 12 to 15 and 0 to 4 set, the run is 4 at k = 15 and reaches 9
                // at k = 20, which makes a corner. The cap of 16 keeps a full circle from counting
                // twice.
                for (int k = 0; k < 32; ++k) {
                    run = (m >> (k & 15) & 1u) ? std::min(run + 1, 16) : 0;
                    best = std::max(best, run);
                }
            }
            if (best >= 9) score[size_t(c * img.d0 + r)] = sum;
        }
    return score;
}

struct Corner {
    float x, y, response;
};

std::vector<Corner> corners(const Image &img) {
    const std::vector<float> s = segmentScores(img);
    std::vector<Corner> out;
    // Starts inside the scored area, so the 3 x 3 neighbourhood below never leaves it.
    for (dim_t c = kEdge + 2; c <= img.d1 - kEdge - 2; ++c)
        for (dim_t r = kEdge + 2; r <= img.d0 - kEdge - 2; ++r) {
            const float v = s[size_t(c * img.d0 + r)];
            if (v == 0) continue;
            bool peak = true;
            // A neighbour with an equal score also suppresses, so two adjacent pixels with the
            // same score both drop out.
            for (int a = -1; a <= 1 && peak; ++a)
                for (int b = -1; b <= 1; ++b)
                    if ((a || b) && s[size_t((c + a) * img.d0 + r + b)] >= v) peak = false;
            if (peak) out.push_back(Corner{float(c), float(r), 0});
        }
    return out;
}

// Harris measure over a 7 x 7 window: determinant minus 0.04 times the squared trace of the summed
// gradient products. It is negative along straight edges, which sorts them last. The factor 1e-12
// is common to all corners and does not change their order.
float response(const Image &img, long x, long y) {
    float sxx = 0, syy = 0, sxy = 0;
    for (int a = -3; a <= 3; ++a)
        for (int b = -3; b <= 3; ++b) {
            const float ix = img.at(x + a + 1, y + b) - img.at(x + a - 1, y + b);
            const float iy = img.at(x + a, y + b + 1) - img.at(x + a, y + b - 1);
            sxx += ix * ix, syy += iy * iy, sxy += ix * iy;
        }
    return (sxx * syy - sxy * sxy - 0.04f * (sxx + syy) * (sxx + syy)) * 1e-12f;
}

// The direction from the corner to the brightness centroid of the 31 x 31 window, in radians from
// the column axis towards the row axis. If only the higher columns are bright, m01 is 0 and m10
// positive, which gives 0.
float angle(const Image &img, long x, long y) {
    float m01 = 0, m10 = 0;
    for (int a = -15; a <= 15; ++a)
        for (int b = -15; b <= 15; ++b) {
            const float v = img.at(x + a, y + b);
            m01 += b * v, m10 += a * v;
        }
    return std::atan2(m01, m10);
}

void descriptor(const Image &img, long x, long y, float theta, unsigned *words) {
    static const int pattern[QL_ORB_PATTERN_LENGTH] = {QL_ORB_PATTERN_VALUES};
    const float sn = std::sin(theta), cs = std::cos(theta);
    for (int w = 0; w < 8; ++w) words[w] = 0;
    for (int k = 0; k < QL_ORB_PAIRS; ++k) {
        // Four integers per pair: the column and row offsets of the first point, then of the
        // second. Both points are turned by theta and rounded to the nearest pixel, so the
        // comparisons follow the feature's orientation.
        const int *p = pattern + 4 * k;
        const auto pixel = [&](int dx, int dy) {
            return img.at(x + long(std::round(dx * cs - dy * sn)),
                          y + long(std::round(dx * sn + dy * cs)));
        };
        // Pair 37 goes to word 1, bit 5. Equal pixels leave the bit at 0.
        if (pixel(p[0], p[1]) < pixel(p[2], p[3])) words[k / 32] |= 1u << (k % 32);
    }
}

// The whole pipeline on the host; returns the feature count.
size_t hostOrb(const std::vector<float> &px, std::vector<float> &out, std::vector<unsigned> &desc) {
    out.clear();
    desc.clear();
    std::vector<float> scales;
    float sum = 0;
    unsigned side = unsigned(kSide);
    for (unsigned i = 0; i < kLevels; ++i) {
        // The side is divided before the test, so a level is kept only if the next smaller one
        // would still hold a patch. Here the sides go 1365, 910, 606, 404, and all four levels
        // stay.
        side = unsigned(float(side) / kScale);
        if (side < unsigned(kPatch)) break;
        scales.push_back(std::pow(kScale, float(i)));
        sum += 1.0f / scales.back();
    }
    Image level{kSide, kSide, px};
    unsigned total = 0;
    for (size_t k = 0; k < scales.size(); ++k) {
        // Each level comes from the one before, so the levels must be visited in order. The size
        // is taken from the full side, which keeps rounding from adding up: 1365, 910, 607.
        if (k > 0)
            level = resample(level, dim_t(std::round(kSide / scales[k])),
                             dim_t(std::round(kSide / scales[k])));
        // Budgets shrink with the scale: the inverse scales sum to about 2.407, which gives 167,
        // 111 and 74 for the first three levels. The last level takes what is left, 48 if the
        // others were filled and more if they were not.
        unsigned budget = unsigned(std::ceil(kMaxFeat / sum / scales[k]));
        if (k + 1 == scales.size()) budget = total >= kMaxFeat ? 0 : kMaxFeat - total;
        std::vector<Corner> found = corners(level);
        for (Corner &c : found) c.response = response(level, long(c.x), long(c.y));
        // Stable, so equal responses keep their scan order and the cut below gives the same choice
        // on each run.
        std::stable_sort(found.begin(), found.end(),
                         [](const Corner &a, const Corner &b) { return a.response > b.response; });
        found.resize(std::min<size_t>(found.size(), budget));
        total += unsigned(found.size());
        for (const Corner &c : found) {
            const float theta = angle(level, long(c.x), long(c.y));
            unsigned words[8];
            descriptor(level, long(c.x), long(c.y), theta, words);
            desc.insert(desc.end(), words, words + 8);
            // Positions go back to full-size pixels, so column 100 on level 1 becomes 150. Each
            // feature adds three floats to out and eight words to desc.
            out.push_back(std::round(c.x * scales[k]));
            out.push_back(std::round(c.y * scales[k]));
            out.push_back(theta);
        }
    }
    return total;
}

void OrbAgainstHost(benchmark::State &state) {
    const std::vector<float> px = texture();
    const dim_t dims[2] = {kSide, kSide};
    ql_array in = nullptr;
    check(ql_create_array(&in, px.data(), 2, dims, f32), state);
    std::vector<float> hostOut;
    std::vector<unsigned> hostDesc;
    dim_t found = 0;
    // Times only the call and the wait; reading the count and releasing the results come after the
    // clock has been read.
    const auto library = [&]() {
        const Clock::time_point start = Clock::now();
        ql_features feat = nullptr;
        ql_array desc = nullptr;
        check(ql_orb(&feat, &desc, in, kThr, kMaxFeat, kScale, kLevels, false), state);
        check(ql_sync(-1), state);
        const double t = qlbench::seconds(start, Clock::now());
        ql_get_features_num(&found, feat);
        ql_release_features(feat);
        ql_release_array(desc);
        return t;
    };
    // Warm-up outside the timing: programs built, buffers in the cache.
    library();
    double libraryTotal = 0, hostTotal = 0;
    size_t hostFound = 0;
    for (auto _ : state) {
        const double t = library();
        const Clock::time_point start = Clock::now();
        hostFound = hostOrb(px, hostOut, hostDesc);
        benchmark::DoNotOptimize(hostDesc.data());
        hostTotal += qlbench::seconds(start, Clock::now());
        libraryTotal += t;
        state.SetIterationTime(t);
    }
    state.counters["features"] = double(found);
    state.counters["host_features"] = double(hostFound);
    // Host over library, the inverse of a cost ratio; both totals cover the same iterations, so no
    // division by their count is needed.
    state.counters["host_per_device"] = hostTotal / libraryTotal;
    ql_release_array(in);
}

BENCHMARK(OrbAgainstHost)
    ->Name("orb_2048x2048_f32_4_levels_400_features")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
