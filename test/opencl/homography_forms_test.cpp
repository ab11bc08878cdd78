// The homography kernels of the OpenCL library in both forms on the one
// device: the CPU form's fit (a vector of candidates per work-item, each
// lane rotating or keeping its columns by selection) gives every candidate
// the bits of the GPU form's (a row of sixteen work-items per candidate),
// degenerate samples and the lanes past the last candidate included; and
// the transfer errors of each candidate come back as a reordering of
// themselves with the median's values where a sort would put them. The
// RANSAC winner of each group (one form) is checked in both passes.
#include "common/most_inliers_cases.hpp"
#include "jit_test_util.hpp"

#include <Array.hpp>
#include <platform.hpp>
#include <vision/homography.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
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
    const Array<float> xs = onDevice(p.xs, n), ys = onDevice(p.ys, n);
    const Array<float> xd = onDevice(p.xd, n), yd = onDevice(p.yd, n);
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
// GPU form's rows of a group.
TYPED_TEST(HomographyForms, FitTheSameBitsInBothForms) {
    using T = TypeParam;
    const unsigned count = 77;
    for (const size_t n : {size_t(6), size_t(200)}) {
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
            const Array<float> xs = onDevice(p.xs, dim_t(n)), ys = onDevice(p.ys, dim_t(n));
            const Array<float> xd = onDevice(p.xd, dim_t(n)), yd = onDevice(p.yd, dim_t(n));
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

}  // namespace
