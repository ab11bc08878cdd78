// Homography estimation in both libraries: a known perspective transform
// recovered from exact pairs and from noisy pairs with outliers by both
// estimators and in both output types, the smallest point set, and the
// refusals of the entry.
#include "../api_test_util.hpp"

#include <ql/vision.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace apitest;

// h0..h8 of x' = (h0 x + h1 y + h2) / w, y' = (h3 x + h4 y + h5) / w,
// w = h6 x + h7 y + h8.
const double kTransform[9] = {1.1, 0.05, 12.0, -0.03, 0.95, -7.0, 1.0e-4, -2.0e-4, 1.0};

void apply(const double *h, double x, double y, double &px, double &py) {
    const double w = h[6] * x + h[7] * y + h[8];
    px = (h[0] * x + h[1] * y + h[2]) / w;
    py = (h[3] * x + h[4] * y + h[5]) / w;
}

struct Pairs {
    std::vector<float> xs, ys, xd, yd;
    std::vector<bool> outlier;
};

// Appends the pair (x, y) -> (px, py).
void addPair(Pairs &p, double x, double y, double px, double py) {
    p.xs.push_back(float(x));
    p.ys.push_back(float(y));
    p.xd.push_back(float(px));
    p.yd.push_back(float(py));
}

// n source points spread over [0, 200)^2 and their images, moved by uniform
// noise of up to noise pixels per coordinate; the pairs with outlier set
// get an unrelated destination instead.
Pairs makePairs(size_t n, double noise, size_t outliers, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> pos(0, 200), jitter(-noise, noise);
    Pairs p;
    for (size_t i = 0; i < n; ++i) {
        const double x = pos(gen), y = pos(gen);
        double px, py;
        apply(kTransform, x, y, px, py);
        const bool bad = i % (outliers ? n / outliers : n + 1) == 0 && outliers;
        if (bad) {
            px = pos(gen);
            py = pos(gen);
        } else {
            px += jitter(gen);
            py += jitter(gen);
        }
        addPair(p, x, y, px, py);
        p.outlier.push_back(bad);
    }
    return p;
}

// n pairs over [0, 640)^2 with normal noise of 0.5 pixels per coordinate,
// 40% of them, picked at random, outliers with a destination anywhere in the
// frame: a sample of four pairs holds only good ones with probability about
// 0.6^4 = 0.13.
Pairs makeCrowdedPairs(unsigned seed, size_t n = 200) {
    const size_t outliers = n * 2 / 5;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> pos(0, 640);
    std::normal_distribution<double> noise(0, 0.5);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::shuffle(order.begin(), order.end(), gen);
    Pairs p;
    p.outlier.assign(n, false);
    for (size_t i = 0; i < outliers; ++i) p.outlier[order[i]] = true;
    for (size_t i = 0; i < n; ++i) {
        const double x = pos(gen), y = pos(gen);
        double px, py;
        apply(kTransform, x, y, px, py);
        if (p.outlier[i]) {
            px = pos(gen);
            py = pos(gen);
        } else {
            px += noise(gen);
            py += noise(gen);
        }
        addPair(p, x, y, px, py);
    }
    return p;
}

struct Estimate {
    std::vector<double> h;
    int inliers = -1;
};

// The candidates are drawn from the library's random engine: a fixed seed
// makes them the same whatever ran before in the process.
Estimate estimate(const Pairs &p, ql_homography_type type, float thr, unsigned iterations,
                  ql_dtype otype, unsigned long long seed = 5489) {
    EXPECT_EQ(QL_SUCCESS, ql_set_seed(seed));
    const dim_t n = dim_t(p.xs.size());
    Handle xs = hostArray(p.xs, {n}), ys = hostArray(p.ys, {n});
    Handle xd = hostArray(p.xd, {n}), yd = hostArray(p.yd, {n});
    Handle H;
    Estimate e;
    EXPECT_EQ(QL_SUCCESS,
              ql_homography(H.out(), &e.inliers, xs, ys, xd, yd, type, thr, iterations, otype))
        << lastError();
    if (!H.get()) return e;
    EXPECT_EQ((std::vector<dim_t>{3, 3, 1, 1}), dimsOf(H));
    ql_dtype t = f32;
    ql_get_type(&t, H);
    EXPECT_EQ(otype, t);
    if (otype == f32) {
        for (float v : readBack<float>(H)) e.h.push_back(v);
    } else {
        e.h = readBack<double>(H);
    }
    return e;
}

// The largest and the mean distance between where the estimate and the
// true transform send the source points of the pairs that are not outliers.
struct Transfer {
    double worst = 0, mean = 0;
};
Transfer transfer(const Estimate &e, const Pairs &p) {
    Transfer t;
    size_t n = 0;
    for (size_t i = 0; i < p.xs.size(); ++i) {
        if (p.outlier[i]) continue;
        double ax, ay, bx, by;
        apply(e.h.data(), p.xs[i], p.ys[i], ax, ay);
        apply(kTransform, p.xs[i], p.ys[i], bx, by);
        const double d = std::hypot(ax - bx, ay - by);
        t.worst = std::max(t.worst, d);
        t.mean += d;
        ++n;
    }
    t.mean /= double(n);
    return t;
}

// The median distance between where the estimate sends the source points of
// the good pairs and their (noisy) destinations.
double medianReprojection(const Estimate &e, const Pairs &p) {
    std::vector<double> d;
    for (size_t i = 0; i < p.xs.size(); ++i) {
        if (p.outlier[i]) continue;
        double px, py;
        apply(e.h.data(), p.xs[i], p.ys[i], px, py);
        d.push_back(std::hypot(px - p.xd[i], py - p.yd[i]));
    }
    std::sort(d.begin(), d.end());
    const size_t m = d.size() / 2;
    return d.size() % 2 ? d[m] : (d[m - 1] + d[m]) / 2;
}

struct Method {
    const char *name;
    ql_homography_type type;
    ql_dtype otype;
};
const Method kMethods[] = {{"RANSAC f32", QL_HOMOGRAPHY_RANSAC, f32},
                           {"RANSAC f64", QL_HOMOGRAPHY_RANSAC, f64},
                           {"LMedS f32", QL_HOMOGRAPHY_LMEDS, f32},
                           {"LMedS f64", QL_HOMOGRAPHY_LMEDS, f64}};

TEST(HomographyEstimate, RecoversExactTransform) {
    const Pairs p = makePairs(20, 0, 0, 1);
    for (const Method &m : kMethods) {
        const Estimate e = estimate(p, m.type, 3.0f, 200, m.otype);
        ASSERT_EQ(9u, e.h.size()) << m.name;
        // Half the pairs lie within the least median, which is below 2.5
        // sigma: LMedS counts at least those; exact pairs may count all.
        if (m.type == QL_HOMOGRAPHY_RANSAC)
            EXPECT_EQ(20, e.inliers) << m.name;
        else
            EXPECT_GE(e.inliers, 10) << m.name;
        EXPECT_LT(transfer(e, p).worst, 0.05) << m.name;
    }
}

// 120 pairs with up to 0.3 pixels of noise, one in four an outlier. A fit
// through four noisy pairs, not refined, strays most at the border of the
// point set: every good pair lands within 3 pixels of its true image, on
// average within 0.75, and the count covers the good pairs.
TEST(HomographyEstimate, RobustToNoiseAndOutliers) {
    const Pairs p = makePairs(120, 0.3, 30, 2);
    for (const Method &m : kMethods) {
        const Estimate e = estimate(p, m.type, 2.0f, 300, m.otype);
        ASSERT_EQ(9u, e.h.size()) << m.name;
        const Transfer t = transfer(e, p);
        EXPECT_LT(t.worst, 3.0) << m.name;
        EXPECT_LT(t.mean, 0.75) << m.name;
        EXPECT_LE(e.inliers, 95) << m.name;
        EXPECT_GE(e.inliers, m.type == QL_HOMOGRAPHY_RANSAC ? 90 : 70) << m.name;
    }
}

// 40 pairs with up to 0.3 pixels of noise, four of them outliers, at many
// candidates and at few: every candidate's fit must be sound for the best
// one to be found, which counts exactly the 36 good pairs.
TEST(HomographyEstimate, FortyPairsAtManyAndFewIterations) {
    const Pairs p = makePairs(40, 0.3, 4, 4);
    for (unsigned iterations : {1000u, 50u})
        for (const Method &m : kMethods) {
            SCOPED_TRACE(std::string(m.name) + ", " + std::to_string(iterations) + " iterations");
            const Estimate e = estimate(p, m.type, 2.0f, iterations, m.otype);
            ASSERT_EQ(9u, e.h.size());
            const Transfer t = transfer(e, p);
            EXPECT_EQ(36, e.inliers);
            EXPECT_LT(t.worst, 3.0);
        }
}

// 200 pairs, 80 of them outliers: about one sample in eight holds only good
// pairs, and LMedS must find the least median among all the samples drawn.
// The seeds are ones for which the first 33 samples hold no good fit on one
// library or the other (so a search of fewer samples than asked for fails
// there), and one more.
TEST(HomographyEstimate, LeastMedianAmongAllSamples) {
    const Pairs p = makeCrowdedPairs(7);
    for (unsigned long long seed : {12ull, 28ull, 34ull, 57ull, 1ull}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Estimate e = estimate(p, QL_HOMOGRAPHY_LMEDS, 3.0f, 200, f32, seed);
        ASSERT_EQ(9u, e.h.size());
        EXPECT_LT(medianReprojection(e, p), 1.5);
        EXPECT_GE(e.inliers, 105);
        EXPECT_LE(e.inliers, 130);
    }
}

// LMedS takes nothing from inlier_thr but its check: with the seed set again
// the count is the same at every threshold (RANSAC's moves with it).
TEST(HomographyEstimate, LeastMedianIgnoresTheThreshold) {
    const Pairs p = makeCrowdedPairs(7);
    for (ql_dtype otype : {f32, f64}) {
        const Estimate first = estimate(p, QL_HOMOGRAPHY_LMEDS, 0.1f, 200, otype, 12);
        for (float thr : {3.0f, 50.0f}) {
            SCOPED_TRACE("threshold " + std::to_string(thr));
            const Estimate e = estimate(p, QL_HOMOGRAPHY_LMEDS, thr, 200, otype, 12);
            EXPECT_EQ(first.inliers, e.inliers);
            EXPECT_EQ(9u, e.h.size());
        }
    }
}

// 2000 pairs, 800 of them outliers: the transfer errors of 300 samples are
// too many to be scored at once, and the least median is still found.
TEST(HomographyEstimate, LeastMedianAmongManyPairs) {
    const Pairs p = makeCrowdedPairs(8, 2000);
    const Estimate e = estimate(p, QL_HOMOGRAPHY_LMEDS, 3.0f, 300, f32, 3);
    ASSERT_EQ(9u, e.h.size());
    EXPECT_LT(medianReprojection(e, p), 1.5);
    EXPECT_GE(e.inliers, 1100);
    EXPECT_LE(e.inliers, 1300);
}

// Run by hand (--gtest_also_run_disabled_tests): the median reprojection
// error over the good pairs of LMedS at 2000 iterations, for 60 seeds.
TEST(HomographyEstimate, DISABLED_LeastMedianOverSixtySeeds) {
    const Pairs p = makeCrowdedPairs(7);
    std::vector<double> medians;
    for (unsigned long long seed = 1; seed <= 60; ++seed) {
        const Estimate e = estimate(p, QL_HOMOGRAPHY_LMEDS, 3.0f, 2000, f32, seed);
        ASSERT_EQ(9u, e.h.size());
        medians.push_back(medianReprojection(e, p));
        std::printf("seed %2llu: %d inliers, median reprojection error %.3f px\n", seed, e.inliers,
                    medians.back());
    }
    std::sort(medians.begin(), medians.end());
    std::printf(
        "over 60 seeds: median %.3f px, worst %.3f px, %zu above 1.5 px\n",
        (medians[29] + medians[30]) / 2, medians.back(),
        size_t(std::count_if(medians.begin(), medians.end(), [](double m) { return m > 1.5; })));
}

// Four pairs determine the transform; inlier_thr exactly 0.1 is accepted.
// RANSAC draws enough samples that one holds the four pairs apart; LMedS,
// with a robust bound that is infinite for four pairs, counts every pair of
// finite error.
TEST(HomographyEstimate, FourPairsAndSmallestThreshold) {
    const Pairs p = makePairs(4, 0, 0, 3);
    for (const Method &m : kMethods) {
        const Estimate e = estimate(p, m.type, 0.1f, 500, m.otype);
        ASSERT_EQ(9u, e.h.size()) << m.name;
        EXPECT_EQ(4, e.inliers) << m.name;
    }
}

TEST(HomographyErrors, RefusedWithTheirCodes) {
    const Pairs p = makePairs(10, 0, 0, 4);
    Handle xs = hostArray(p.xs, {10}), ys = hostArray(p.ys, {10});
    Handle xd = hostArray(p.xd, {10}), yd = hostArray(p.yd, {10});
    Handle nine = hostArray(std::vector<float>(p.xs.begin(), p.xs.end() - 1), {9});
    Handle three = hostArray(std::vector<float>(p.xs.begin(), p.xs.begin() + 3), {3});
    Handle f64x = hostArray(std::vector<double>(10, 1.0), {10});
    Handle s32y = hostArray(std::vector<int>(10, 1), {10});
    Handle none;
    const dim_t zero = 0;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(none.out(), 1, &zero, f32));
    struct Case {
        const char *name;
        ql_array xs, ys, xd, yd;
        int htype;
        float thr;
        unsigned iterations;
        ql_dtype otype;
        ql_err code;
        const char *text;
    };
    const Case cases[] = {
        {"f64 x_src", f64x, ys, xd, yd, 0, 3, 100, f32, QL_ERR_UNSUPPORTED_TYPE, ""},
        {"f64 x_src, counts differ too", f64x, nine, xd, yd, 0, 3, 100, f32,
         QL_ERR_UNSUPPORTED_TYPE, ""},
        {"s32 y_dst", xs, ys, xd, s32y, 0, 3, 100, f32, QL_ERR_UNSUPPORTED_TYPE, ""},
        {"empty x_src", none, none, xd, yd, 0, 3, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(xsdims[0] > 0)"},
        {"nine y_src", xs, nine, xd, yd, 0, 3, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(ysdims[0] == xsdims[0])"},
        {"empty x_dst", xs, ys, none, yd, 0, 3, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(xddims[0] > 0)"},
        {"nine y_dst", xs, ys, xd, nine, 0, 3, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(yddims[0] == xddims[0])"},
        {"fewer destination points", xs, ys, nine, nine, 0, 3, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(xddims[0] == xsdims[0])"},
        {"three pairs", three, three, three, three, 0, 3, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(xsdims[0] >= 4)"},
        {"threshold 0.05", xs, ys, xd, yd, 0, 0.05f, 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(inlier_thr >= 0.1f)"},
        {"threshold NaN", xs, ys, xd, yd, 0, std::nanf(""), 100, f32, QL_ERR_INVALID_ARGUMENT,
         "(inlier_thr >= 0.1f)"},
        {"threshold 0, in the user's terms", xs, ys, xd, yd, 0, 0, 100, f32,
         QL_ERR_INVALID_ARGUMENT,
         "(inlier_thr >= 0.1f)\nThe inlier threshold is 0; it is a distance in pixels and must "
         "be at least 0.1\n"},
        {"no iterations", xs, ys, xd, yd, 0, 3, 0, f32, QL_ERR_INVALID_ARGUMENT,
         "(iterations > 0)"},
        {"estimator 2", xs, ys, xd, yd, 2, 3, 100, f32, QL_ERR_INVALID_ARGUMENT, "htype"},
        {"estimator -1", xs, ys, xd, yd, -1, 3, 100, f32, QL_ERR_INVALID_ARGUMENT, "htype"},
        {"s32 output", xs, ys, xd, yd, 0, 3, 100, s32, QL_ERR_UNSUPPORTED_TYPE, ""},
        {"null x_src", nullptr, ys, xd, yd, 0, 3, 100, f32, QL_ERR_INVALID_ARRAY, ""},
    };
    for (const Case &c : cases) {
        ql_array H = nullptr;
        int inliers = -7;
        EXPECT_EQ(c.code, ql_homography(&H, &inliers, c.xs, c.ys, c.xd, c.yd,
                                        ql_homography_type(c.htype), c.thr, c.iterations, c.otype))
            << c.name;
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.name << ": " << lastError();
        EXPECT_EQ(nullptr, H) << c.name;
        EXPECT_EQ(-7, inliers) << c.name;
    }
    int inliers = 0;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_homography(nullptr, &inliers, xs, ys, xd, yd, QL_HOMOGRAPHY_RANSAC, 3, 10, f32));
}

}  // namespace
