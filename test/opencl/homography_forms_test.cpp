// The homography kernels of the OpenCL library in both forms on the one
// device: the CPU form's fit (a vector of candidates per work-item, each
// lane rotating or keeping its columns by selection) gives every candidate
// the bits of the GPU form's (a row of sixteen work-items per candidate),
// degenerate samples and the lanes past the last candidate included; and
// the transfer errors of each candidate come back as a reordering of
// themselves with the median's values where a sort would put them. The
// RANSAC winner of each group (one form) is checked in both passes, and so
// are the fit and count of one call and each estimator's winner chosen in
// one group, against the launches and host steps they replace.
#include "common/most_inliers_cases.hpp"
#include "jit_test_util.hpp"

#include <Array.hpp>
#include <array/random.hpp>
#include <kernel/array/line_bands.hpp>
#include <platform.hpp>
#include <vision/homography.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace opencl;

namespace {

using jittest::download;

template <typename T>
Array<T> onDevice(const std::vector<T> &v, dim_t d0, dim_t d1 = 1) {
    return jittest::upload(v, ql::dim4(d0, d1, 1, 1));
}

// Restores the forms the environment chose when a test ends.
struct FormsChoice {
    explicit FormsChoice(KernelForms forms) { setKernelFormsForTesting(forms); }
    ~FormsChoice() { setKernelFormsForTesting(KernelForms::device); }
};

// n pairs of a perspective map over [0, 300)^2 with a pixel of noise, one
// in three an outlier.
struct Points {
    std::vector<float> xs, ys, xd, yd;
};
Points noisyPairs(size_t n, unsigned seed) {
    const double h[9] = {1.1, 0.05, 12.0, -0.03, 0.95, -7.0, 1.0e-4, -2.0e-4, 1.0};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> pos(0, 300), noise(-1, 1);
    Points p;
    for (size_t i = 0; i < n; ++i) {
        const double x = pos(gen), y = pos(gen), w = h[6] * x + h[7] * y + h[8];
        const bool outlier = i % 3 == 0;
        p.xs.push_back(float(x));
        p.ys.push_back(float(y));
        p.xd.push_back(float(outlier ? pos(gen) : (h[0] * x + h[1] * y + h[2]) / w + noise(gen)));
        p.yd.push_back(float(outlier ? pos(gen) : (h[3] * x + h[4] * y + h[5]) / w + noise(gen)));
    }
    return p;
}

// The pairs on the device.
struct DevicePairs {
    Array<float> xs, ys, xd, yd;
};
DevicePairs onDevice(const Points &p) {
    const dim_t n = dim_t(p.xs.size());
    return {onDevice(p.xs, n), onDevice(p.ys, n), onDevice(p.xd, n), onDevice(p.yd, n)};
}

// The draws of count candidates: uniform, but candidate 3 picks one pair
// four times (no spread: a fit of NaNs), candidate 5 picks two pairs twice
// each, and candidate 8 draws exactly 1 (the last pair) and 0 (the first).
std::vector<float> draws(unsigned count, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::vector<float> d(size_t(4) * count);
    for (float &v : d) v = unit(gen);
    std::fill(d.begin() + 12, d.begin() + 16, 0.37f);
    d[20] = d[22] = 0.61f;
    d[21] = d[23] = 0.12f;
    d[32] = 1.0f;
    d[33] = 0.0f;
    return d;
}

template <typename T>
std::vector<T> fits(KernelForms forms, const Points &p, const std::vector<float> &picks,
                    unsigned count) {
    const FormsChoice choice(forms);
    const dim_t n = dim_t(p.xs.size());
    const auto [xs, ys, xd, yd] = onDevice(p);
    const Array<float> rnd = onDevice(picks, 4, count);
    Array<T> H = emptyArray<T>(ql::dim4(9, count, 1, 1));
    kernel::buildHomographies<T>(H, xs, ys, xd, yd, rnd, count, unsigned(n));
    return download(H);
}

template <typename T>
class HomographyForms : public ::testing::Test {};
using FitTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HomographyForms, FitTypes);

// 77 candidates: not a whole number of the CPU form's vectors, nor of the
// GPU form's rows of a group; and a thousand over a thousand pairs, whose
// systems start to repeat after different sweeps and with different
// periods, so that the CPU form's lanes take their solutions at different
// sweeps and most vectors end before the last one.
TYPED_TEST(HomographyForms, FitTheSameBitsInBothForms) {
    using T = TypeParam;
    for (const auto &[n, count] : {std::pair<size_t, unsigned>{6, 77}, {200, 77}, {1000, 1000}}) {
        SCOPED_TRACE(n);
        const Points p = noisyPairs(n, unsigned(n));
        const std::vector<float> picks = draws(count, 3);
        const std::vector<T> gpu = fits<T>(KernelForms::gpu, p, picks, count);
        const std::vector<T> cpu = fits<T>(KernelForms::cpu, p, picks, count);
        ASSERT_EQ(gpu.size(), cpu.size());
        EXPECT_TRUE(std::isnan(gpu[27])) << "candidate 3 has no spread";
        for (size_t e = 0; e < gpu.size(); ++e)
            EXPECT_EQ(0, std::memcmp(&gpu[e], &cpu[e], sizeof(T)))
                << "candidate " << e / 9 << ", h" << e % 9 << ": " << gpu[e] << " and " << cpu[e];
    }
}

// The order of the placed errors: ascending, a NaN after every number.
bool sortedBefore(float a, float b) { return a < b || (std::isnan(b) && !std::isnan(a)); }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Candidates fitted to noisy pairs with outliers (distinct errors, and ties
// where candidates repeat), one of NaNs (every error NaN), and one that
// sends some points to infinity (h6 = h7 = 0, h8 = 0: every error infinite
// or NaN), at odd and even numbers of pairs, in both forms.
TEST(HomographyMedians, PlacedWhereASortPutsThem) {
    for (const KernelForms forms : {KernelForms::gpu, KernelForms::cpu})
        for (const size_t n : {size_t(5), size_t(6), size_t(301), size_t(1000)}) {
            SCOPED_TRACE(std::to_string(n) + (forms == KernelForms::cpu ? ", CPU" : ", GPU"));
            const unsigned count = 23;
            const Points p = noisyPairs(n, 7);
            std::vector<float> h = fits<float>(forms, p, draws(count, 5), count);
            std::copy(h.begin() + 9, h.begin() + 18, h.begin() + 18);  // 2 repeats 1
            h[9 * 4 + 6] = h[9 * 4 + 7] = h[9 * 4 + 8] = 0.f;
            const FormsChoice choice(forms);
            const auto [xs, ys, xd, yd] = onDevice(p);
            const Array<float> H = onDevice(h, 9, count);
            Array<float> err = emptyArray<float>(ql::dim4(dim_t(n), count, 1, 1));
            kernel::transferErrors<float>(err, H, xs, ys, xd, yd, count, unsigned(n));
            const std::vector<float> e = download(err);
            for (unsigned c = 0; c < count; ++c) {
                SCOPED_TRACE("candidate " + std::to_string(c));
                const std::vector<float> col(e.begin() + c * n, e.begin() + (c + 1) * n);
                std::vector<float> sorted = col;
                std::sort(sorted.begin(), sorted.end(), sortedBefore);
                EXPECT_TRUE(sameBits(sorted[n / 2], col[n / 2]))
                    << sorted[n / 2] << " and " << col[n / 2];
                if (n % 2 == 0) {
                    EXPECT_TRUE(sameBits(sorted[n / 2 - 1], col[n / 2 - 1]))
                        << sorted[n / 2 - 1] << " and " << col[n / 2 - 1];
                }
            }
            const std::vector<float> nan(e.begin() + 3 * n, e.begin() + 4 * n);
            EXPECT_TRUE(std::all_of(nan.begin(), nan.end(), [](float v) { return std::isnan(v); }));
            const std::vector<float> far(e.begin() + 4 * n, e.begin() + 5 * n);
            EXPECT_TRUE(
                std::none_of(far.begin(), far.end(), [](float v) { return std::isfinite(v); }));
            // Repeated candidates: the same errors, the same placing.
            for (size_t j = 0; j < n; ++j) EXPECT_TRUE(sameBits(e[n + j], e[2 * n + j])) << j;
        }
}

// Errors of two values (pair j's offset j mod 2 under shifts 0 and 2 of the
// identity: at an even length exactly half of them below the median's, so
// that the one below it is the largest smaller error) and of one (shift
// 0.5: the median's value on both sides of it), and a candidate of NaNs,
// at lengths below, at and past whole runs of eight and of thirty-two
// errors: both forms place what a sort puts at the middle.
TEST(HomographyMedians, TiedErrorsPlacedAlikeInBothForms) {
    const float nan = std::nanf("");
    std::vector<float> h;
    for (const float shift : {0.f, 0.5f, 2.f}) {
        const float col[9] = {1, 0, shift, 0, 1, 0, 0, 0, 1};
        h.insert(h.end(), col, col + 9);
    }
    h.insert(h.end(), 9, nan);
    const unsigned count = 4;
    for (const size_t n :
         {size_t(6), size_t(7), size_t(8), size_t(64), size_t(100), size_t(1001)}) {
        std::vector<float> xs(n), ys(n), xd(n), yd(n);
        for (size_t j = 0; j < n; ++j) {
            xs[j] = float(j % 50), ys[j] = float(j / 50);
            xd[j] = xs[j] + float(j % 2), yd[j] = ys[j];
        }
        std::vector<std::vector<float>> placed;
        for (const KernelForms forms : {KernelForms::gpu, KernelForms::cpu}) {
            SCOPED_TRACE(std::to_string(n) + (forms == KernelForms::cpu ? ", CPU" : ", GPU"));
            const FormsChoice choice(forms);
            Array<float> err = emptyArray<float>(ql::dim4(dim_t(n), count, 1, 1));
            kernel::transferErrors<float>(err, onDevice(h, 9, count), onDevice(xs, dim_t(n)),
                                          onDevice(ys, dim_t(n)), onDevice(xd, dim_t(n)),
                                          onDevice(yd, dim_t(n)), count, unsigned(n));
            const std::vector<float> e = download(err);
            std::vector<float> middles;
            for (unsigned c = 0; c < count; ++c) {
                std::vector<float> sorted(e.begin() + c * n, e.begin() + (c + 1) * n);
                std::sort(sorted.begin(), sorted.end(), sortedBefore);
                for (const size_t at : {n / 2, n / 2 - (n % 2 == 0 ? 1 : 0)}) {
                    EXPECT_TRUE(sameBits(sorted[at], e[c * n + at]))
                        << "candidate " << c << ", place " << at << ": " << sorted[at] << " and "
                        << e[c * n + at];
                    middles.push_back(e[c * n + at]);
                }
            }
            placed.push_back(middles);
        }
        ASSERT_EQ(placed[0].size(), placed[1].size());
        EXPECT_EQ(0, std::memcmp(placed[0].data(), placed[1].data(), placed[0].size() * 4)) << n;
    }
}

// The RANSAC winner of each group of 256 candidates (the cases of
// common/most_inliers_cases.hpp), of two equal counts the first to meet in
// the tree winning.
TEST(HomographyMostInliers, FoundInEachGroupTheFirstOfEqualCountsWinning) {
    for (const qltest::MostInliersCase &c : qltest::mostInliersCases()) {
        SCOPED_TRACE(c.what);
        const Array<unsigned> counts = onDevice(c.counts(), dim_t(c.candidates));
        const dim_t groups = dim_t(c.most.size());
        Array<unsigned> most = emptyArray<unsigned>(ql::dim4(groups, 1, 1, 1));
        Array<unsigned> best = emptyArray<unsigned>(ql::dim4(groups, 1, 1, 1));
        kernel::mostInliers(most, best, counts, c.candidates);
        EXPECT_EQ(c.most, download(most));
        EXPECT_EQ(c.best, download(best));
    }
}

// LMedS's count of the pairs the winner maps within 2.5 sigma of its
// median, block by block of the points: under the identity, pairs moved by
// 1, by exactly the bound and by 10, in the blocks' first, middle and last
// places and a last block only partly full.
TEST(HomographyLmedsInliers, CountsThePairsWithinTheBoundInEachBlock) {
    const unsigned n = 2 * kHomographyBlock + 37;
    const float median = 2.f;
    const float sigma = std::fmax(1.4826f * (1.0f + 5.0f / float(n - 4)) * median, 1e-6f);
    const float bound = 2.5f * sigma;
    std::vector<float> xs(n), ys(n), xd(n), yd(n);
    std::vector<unsigned> want((n + kHomographyBlock - 1) / kHomographyBlock, 0);
    for (unsigned j = 0; j < n; ++j) {
        xs[j] = float(j % 17);
        ys[j] = float(j % 23);
        const float shift = j % 3 == 0 ? 1.f : j % 3 == 1 ? bound : 10.f;
        xd[j] = xs[j] + shift;
        yd[j] = ys[j];
        const float e = xd[j] - xs[j];
        if (e * e <= bound * bound) ++want[j / kHomographyBlock];
    }
    const std::vector<float> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Array<unsigned> counts = emptyArray<unsigned>(ql::dim4(dim_t(want.size()), 1, 1, 1));
    kernel::lmedsInliers<float>(counts, onDevice(identity, 9), onDevice(xs, n), onDevice(ys, n),
                                onDevice(xd, n), onDevice(yd, n), median, n);
    EXPECT_EQ(want, download(counts));
}

// RANSAC's estimate of count candidates from the draws rnd (with draw,
// drawn into rnd first): every transform and count, the winner's column
// and its count.
template <typename T>
struct Estimate {
    std::vector<T> H, best;
    std::vector<unsigned> counts, inliers;
};
template <typename T>
Estimate<T> estimate(const DevicePairs &d, Array<float> rnd, bool draw, unsigned count, unsigned n,
                     float thr) {
    Array<T> H = emptyArray<T>(ql::dim4(9, count, 1, 1));
    Array<unsigned> counts = emptyArray<unsigned>(ql::dim4(count, 1, 1, 1));
    Array<T> best = emptyArray<T>(ql::dim4(3, 3, 1, 1));
    Array<unsigned> inliers = emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
    kernel::ransacEstimate<T>(best, inliers, H, counts, d.xs, d.ys, d.xd, d.yd, rnd, draw, count, n,
                              thr);
    return {download(H), download(best), download(counts), download(inliers)};
}

// RANSAC's winner as the per-block trees and the host choose it.
template <typename T>
std::pair<std::vector<T>, unsigned> hostChoice(const std::vector<T> &h,
                                               const Array<unsigned> &counts, unsigned count) {
    const dim_t blocks = dim_t((count + kHomographyBlock - 1) / kHomographyBlock);
    Array<unsigned> most = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
    Array<unsigned> best = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
    kernel::mostInliers(most, best, counts, count);
    const HomographyWinner w = ransacWinner(download(most), download(best));
    return {std::vector<T>(h.begin() + 9 * w.candidate, h.begin() + 9 * w.candidate + 9), w.count};
}

// RANSAC's estimate in one call against the fit, the count launch and the
// per-block trees with the host's choice: the same bits, counts and winner
// in each form, for a number of candidates that fills no whole vector of
// the CPU form's lanes, a degenerate candidate (no inliers) among them, and
// thresholds from below the noise to above the outliers' spread.
TYPED_TEST(HomographyForms, EstimateGivesTheSeparateLaunchesAnswers) {
    using T = TypeParam;
    const unsigned count = 77;
    for (const KernelForms forms : {KernelForms::gpu, KernelForms::cpu})
        for (const size_t n : {size_t(6), size_t(200)})
            for (const float thr : {0.5f, 3.0f, 400.0f}) {
                SCOPED_TRACE(std::to_string(n) + " pairs, threshold " + std::to_string(thr) +
                             (forms == KernelForms::cpu ? ", CPU" : ", GPU"));
                const FormsChoice choice(forms);
                const Points p = noisyPairs(n, unsigned(n) + 1);
                const DevicePairs d = onDevice(p);
                const Array<float> rnd = onDevice(draws(count, 11), 4, count);
                Array<T> H0 = emptyArray<T>(ql::dim4(9, count, 1, 1));
                Array<unsigned> counts0 = emptyArray<unsigned>(ql::dim4(count, 1, 1, 1));
                kernel::buildHomographies<T>(H0, d.xs, d.ys, d.xd, d.yd, rnd, count, unsigned(n));
                kernel::inlierCounts<T>(counts0, H0, d.xs, d.ys, d.xd, d.yd, count, unsigned(n),
                                        thr);
                const Estimate<T> e = estimate<T>(d, rnd, false, count, unsigned(n), thr);
                const std::vector<T> h0 = download(H0);
                ASSERT_EQ(h0.size(), e.H.size());
                EXPECT_EQ(0, std::memcmp(h0.data(), e.H.data(), h0.size() * sizeof(T)));
                const std::vector<unsigned> c1 = e.counts;
                EXPECT_EQ(download(counts0), c1);
                EXPECT_EQ(0u, c1[3]) << "candidate 3 has no spread";
                const auto [column, most] = hostChoice(h0, counts0, count);
                EXPECT_EQ(std::vector<unsigned>{most}, e.inliers);
                EXPECT_EQ(0, std::memcmp(column.data(), e.best.data(), 9 * sizeof(T)));
            }
}

// Holds every place of the joins that ask for it after it counts itself in
// (but the last) while a test runs.
struct HoldAfterCount {
    explicit HoldAfterCount(unsigned rounds) { kernel::setHoldAfterCountForTesting(rounds); }
    ~HoldAfterCount() { kernel::setHoldAfterCountForTesting(0); }
};

// The CPU form's join of RANSAC's counts reads only counts published before
// their places counted themselves in: with every place but the last holding
// right after its count, a place that counted in before it stored its
// counts would leave the last one reading the zeros the counts start as,
// and another winner. Each place (a work-group of its own) runs beside the
// others, and which of them counts in last changes from run to run: six runs
// against the fit, the count launch and the host's choice.
TYPED_TEST(HomographyForms, EstimateJoinsOnlyCountsPublishedBeforeTheirCount) {
    using T = TypeParam;
    const unsigned count = 160, n = 200;
    const float thr = 3.0f;
    const FormsChoice choice(KernelForms::cpu);
    const DevicePairs d = onDevice(noisyPairs(n, 5));
    const Array<float> rnd = onDevice(draws(count, 11), 4, count);
    Array<T> H0 = emptyArray<T>(ql::dim4(9, count, 1, 1));
    Array<unsigned> counts0 = emptyArray<unsigned>(ql::dim4(count, 1, 1, 1));
    kernel::buildHomographies<T>(H0, d.xs, d.ys, d.xd, d.yd, rnd, count, n);
    kernel::inlierCounts<T>(counts0, H0, d.xs, d.ys, d.xd, d.yd, count, n, thr);
    const auto [column, most] = hostChoice(download(H0), counts0, count);
    const HoldAfterCount hold(1000000);
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Array<T> H = emptyArray<T>(ql::dim4(9, count, 1, 1));
        Array<unsigned> counts = onDevice(std::vector<unsigned>(count, 0u), count);
        Array<T> best = emptyArray<T>(ql::dim4(3, 3, 1, 1));
        Array<unsigned> inliers = emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
        kernel::ransacEstimate<T>(best, inliers, H, counts, d.xs, d.ys, d.xd, d.yd, rnd, false,
                                  count, n, thr);
        EXPECT_EQ(download(counts0), download(counts));
        EXPECT_EQ(std::vector<unsigned>{most}, download(inliers));
        const std::vector<T> b = download(best);
        EXPECT_EQ(0, std::memcmp(column.data(), b.data(), 9 * sizeof(T)));
    }
}

// Of two different candidates with every pair an inlier, all the others
// degenerate (one pair drawn four times: no inliers), the choice of the
// trees: candidates 1 and 128 of a block tie, and candidate 128 wins, as
// the first step of the tree carries it down to slot 0, which the last
// step keeps against slot 1's equal count. A second block of two repeats
// the pattern behind a block whose winner it must not replace.
TYPED_TEST(HomographyForms, EstimateChoosesAmongEqualCountsAsTheTrees) {
    using T = TypeParam;
    const unsigned count = 258;
    Points p;
    for (int i = 0; i < 40; ++i) {
        const float x = float(7 * i % 300), y = float(17 * i * i % 290);
        p.xs.push_back(x);
        p.ys.push_back(y);
        p.xd.push_back(2 * x + 5);
        p.yd.push_back(y - 3);
    }
    std::vector<float> picks(size_t(4) * count, 0.5f);
    // Each good candidate draws four other pairs.
    for (const unsigned good : {1u, 128u, 257u})
        for (unsigned k = 0; k < 4; ++k)
            picks[4 * good + k] = 0.25f * float(k) + 0.05f * float(good % 5 + 1);
    for (const KernelForms forms : {KernelForms::gpu, KernelForms::cpu}) {
        SCOPED_TRACE(forms == KernelForms::cpu ? "CPU" : "GPU");
        const FormsChoice choice(forms);
        const unsigned n = unsigned(p.xs.size());
        const Estimate<T> e =
            estimate<T>(onDevice(p), onDevice(picks, 4, count), false, count, n, 1.0f);
        ASSERT_EQ(n, e.counts[1]);
        ASSERT_EQ(n, e.counts[128]);
        ASSERT_EQ(n, e.counts[257]);
        ASSERT_EQ(0u, e.counts[0]);
        ASSERT_NE(0, std::memcmp(&e.H[9], &e.H[9 * 128], 9 * sizeof(T)))
            << "the two winners must differ for the choice to show";
        EXPECT_EQ(std::vector<unsigned>{n}, e.inliers);
        EXPECT_EQ(0, std::memcmp(&e.H[9 * 128], e.best.data(), 9 * sizeof(T)));
    }
}

// RANSAC's estimate with its own draws against randu's draws from the same
// seed and the estimate from them: the same draws bit for bit (the CPU
// form draws them in the launch that fits), the same transforms, counts
// and winner, and the generator left where randu leaves it. 77, 300 and
// 2500 candidates: draws of one group of the generator's layout cut inside
// a run, and of two groups.
TYPED_TEST(HomographyForms, EstimateDrawsAsRanduDraws) {
    using T = TypeParam;
    const size_t n = 200;
    const DevicePairs d = onDevice(noisyPairs(n, 21));
    for (const KernelForms forms : {KernelForms::gpu, KernelForms::cpu})
        for (const unsigned count : {77u, 300u, 2500u}) {
            SCOPED_TRACE(std::to_string(count) + (forms == KernelForms::cpu ? ", CPU" : ", GPU"));
            const FormsChoice choice(forms);
            setSeed(99);
            const Array<float> drawn = emptyArray<float>(ql::dim4(4, count, 1, 1));
            const Estimate<T> own = estimate<T>(d, drawn, true, count, unsigned(n), 3.0f);
            const std::vector<float> next = download(randu<float>(ql::dim4(5, 1, 1, 1)));
            setSeed(99);
            const Array<float> given = randu<float>(ql::dim4(4, count, 1, 1));
            const std::vector<float> nextAfterRandu = download(randu<float>(ql::dim4(5, 1, 1, 1)));
            const Estimate<T> separate = estimate<T>(d, given, false, count, unsigned(n), 3.0f);
            const std::vector<float> d0 = download(given), d1 = download(drawn);
            ASSERT_EQ(d0.size(), d1.size());
            EXPECT_EQ(0, std::memcmp(d0.data(), d1.data(), d0.size() * sizeof(float)));
            EXPECT_EQ(nextAfterRandu, next);
            EXPECT_EQ(0, std::memcmp(separate.H.data(), own.H.data(), own.H.size() * sizeof(T)));
            EXPECT_EQ(separate.counts, own.counts);
            EXPECT_EQ(0, std::memcmp(separate.best.data(), own.best.data(), 9 * sizeof(T)));
            EXPECT_EQ(separate.inliers, own.inliers);
        }
}

// The column of candidate i: i and then i + k / 16 in its elements.
template <typename T>
std::vector<T> numberedColumns(unsigned count) {
    std::vector<T> h(size_t(9) * count);
    for (size_t e = 0; e < h.size(); ++e) h[e] = T(e / 9) + T(e % 9) / T(16);
    return h;
}

template <typename T>
class HomographyBest : public ::testing::Test {};
TYPED_TEST_SUITE(HomographyBest, FitTypes);

// RANSAC's winner chosen in one group against the per-block winners of
// mostInliers and the host's choice among them, with the winner's column
// copied: the cases of common/most_inliers_cases.hpp, one candidate, a
// whole block whose last candidate is best, and no inliers anywhere.
TYPED_TEST(HomographyBest, RansacAsTheBlocksAndTheHostChoseIt) {
    using T = TypeParam;
    struct Case {
        std::string what;
        std::vector<unsigned> counts;
    };
    std::vector<Case> cases;
    for (const qltest::MostInliersCase &c : qltest::mostInliersCases())
        cases.push_back({c.what, c.counts()});
    cases.push_back({"one candidate", {4}});
    std::vector<unsigned> whole(256, 3);
    whole[255] = 4;
    cases.push_back({"a whole block, its last best", whole});
    cases.push_back({"no inliers in two blocks", std::vector<unsigned>(300, 0)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned count = unsigned(c.counts.size());
        const std::vector<T> h = numberedColumns<T>(count);
        const Array<T> H = onDevice(h, 9, count);
        const Array<unsigned> counts = onDevice(c.counts, dim_t(count));
        const dim_t blocks = dim_t((count + kHomographyBlock - 1) / kHomographyBlock);
        Array<unsigned> most = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
        Array<unsigned> best = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
        kernel::mostInliers(most, best, counts, count);
        const HomographyWinner w = ransacWinner(download(most), download(best));
        Array<T> column = emptyArray<T>(ql::dim4(3, 3, 1, 1));
        Array<unsigned> inliers = emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
        kernel::ransacBest<T>(column, inliers, H, counts, count);
        EXPECT_EQ(std::vector<unsigned>{w.count}, download(inliers));
        EXPECT_EQ(std::vector<T>(h.begin() + 9 * w.candidate, h.begin() + 9 * w.candidate + 9),
                  download(column));
    }
}

// LMedS's winner and count in one group against the host's choice among
// the slots of leastMedian and the count of lmedsInliers: runs of several
// lengths (their last shorter, slots of runs of more than one block), the
// least median in a late slot, equal least medians in two slots (the
// earlier wins), NaNs first and throughout, and an infinite median (every
// pair an inlier).
TYPED_TEST(HomographyBest, LmedsAsTheHostChoseItAndCountedItsInliers) {
    using T = TypeParam;
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char *what;
        unsigned iterations, run;
        std::vector<float> medians;
        std::vector<unsigned> picks;  // within each slot's block of its run
    };
    const std::vector<Case> cases = {
        {"one run of three blocks, least last", 600, 600, {3.f, 2.f, 1.5f}, {7, 0, 87}},
        {"runs of 262, the last 214",
         1000,
         262,
         {4.f, 2.5f, 3.f, 2.5f, 9.f, 1.f, 2.f},
         {1, 5, 200, 3, 0, 2, 213}},
        {"equal least medians",
         1000,
         262,
         {4.f, 0.75f, 3.f, 0.75f, 9.f, 0.75f, 2.f},
         {1, 5, 200, 3, 0, 2, 213}},
        {"a NaN first", 5, 2, {nan, 6.f, 7.f}, {1, 0, 0}},
        {"NaNs throughout", 5, 2, {nan, nan, nan}, {1, 1, 0}},
        {"an infinite median", 300, 300, {nan, inf}, {9, 40}},
    };
    const size_t n = 301;
    const Points p = noisyPairs(n, 17);
    const auto [xs, ys, xd, yd] = onDevice(p);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The draws of the first candidates of at least nine (draws marks
        // candidates up to 8).
        std::vector<float> picks = draws(std::max(c.iterations, 9u), 23);
        picks.resize(size_t(4) * c.iterations);
        const std::vector<T> h = fits<T>(KernelForms::device, p, picks, c.iterations);
        const Array<T> H = onDevice(h, 9, c.iterations);
        // The host's choice, as the slots were read before.
        std::vector<unsigned> firsts;
        for (unsigned first = 0; first < c.iterations; first += c.run) {
            const unsigned inRun = std::min(c.run, c.iterations - first);
            firsts.insert(firsts.end(), (inRun + kHomographyBlock - 1) / kHomographyBlock, first);
        }
        ASSERT_EQ(firsts.size(), c.medians.size());
        size_t least = 0;
        for (size_t b = 1; b < c.medians.size(); ++b)
            if (sortedBefore(c.medians[b], c.medians[least])) least = b;
        const unsigned winner = firsts[least] + c.picks[least];
        const std::vector<T> col(h.begin() + 9 * winner, h.begin() + 9 * winner + 9);
        Array<unsigned> blockCounts = emptyArray<unsigned>(
            ql::dim4(dim_t((n + kHomographyBlock - 1) / kHomographyBlock), 1, 1, 1));
        kernel::lmedsInliers<T>(blockCounts, onDevice(col, 9), xs, ys, xd, yd, c.medians[least],
                                unsigned(n));
        unsigned expected = 0;
        for (const unsigned b : download(blockCounts)) expected += b;
        Array<T> column = emptyArray<T>(ql::dim4(3, 3, 1, 1));
        Array<unsigned> inliers = emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
        kernel::lmedsBest<T>(column, inliers, H, onDevice(c.medians, dim_t(c.medians.size())),
                             onDevice(c.picks, dim_t(c.picks.size())), xs, ys, xd, yd, c.iterations,
                             c.run, unsigned(n));
        EXPECT_EQ(std::vector<unsigned>{expected}, download(inliers));
        const std::vector<T> got = download(column);
        EXPECT_EQ(0, std::memcmp(col.data(), got.data(), 9 * sizeof(T)));
    }
}

}  // namespace
