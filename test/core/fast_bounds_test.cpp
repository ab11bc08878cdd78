// The bounds of FAST's segment test that both libraries' kernels share
// (vision/fast_rules.h): a circle pixel v passes as brighter exactly when
// v - p >= thr and as darker exactly when p - v >= thr, at any magnitude and
// in both comparison types, the sums that round inwards included; and a
// score map's mark of no corner is not a score.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#define QL_FAST_FN inline
#define QL_FAST_REAL_FN       \
    template <typename FastR> \
    inline
#define QL_FAST_REAL FastR
#define QL_FAST_NEXT_UP(v) std::nextafter(v, FastR(INFINITY))
#define QL_FAST_NEXT_DOWN(v) std::nextafter(v, FastR(-INFINITY))
#include <vision/fast_rules.h>

namespace {

// Whether v passes as brighter and as darker than p by ql_fast_bounds, and
// by the exact differences (in long double, exact for these values).
template <typename R>
void expectExact(R p, R thr, R v) {
    R lo, hi;
    ql_fast_bounds<R>(p, thr, &lo, &hi);
    const long double d = (long double)v - (long double)p;
    const std::string at = std::to_string(double(p)) + " thr " + std::to_string(double(thr)) +
                           " v " + std::to_string(double(v));
    EXPECT_EQ(d >= (long double)thr, v >= hi) << at;
    EXPECT_EQ(-d >= (long double)thr, v <= lo) << at;
}

template <typename R>
void expectExactAround(R p, R thr) {
    // The centre itself, values thr away and the neighbours of each.
    std::vector<R> values = {p, R(p + thr), R(p - thr)};
    for (R base : std::vector<R>(values)) {
        values.push_back(std::nextafter(base, R(INFINITY)));
        values.push_back(std::nextafter(base, R(-INFINITY)));
    }
    // The exact p + thr and p - thr where they are values of R.
    for (int k = -4; k <= 4; ++k) values.push_back(R(p + R(k)));
    for (R v : values) expectExact<R>(p, thr, v);
}

TEST(FastBounds, PassExactlyAtLeastTheThresholdAtAnyMagnitude) {
    // Small values, where the sums are exact, and large ones, where p + thr
    // rounds to p or to a neighbour of p.
    for (float p : {0.0f, 100.0f, -37.5f, 2e8f, 2e8f + 16.0f, -3e9f, 1.5e38f})
        for (float thr : {4.0f, 20.0f, 5.5f, 1e-3f}) expectExactAround<float>(p, thr);
    for (double p : {0.0, 100.0, 1e17, -1e17, 4e9, 9.0071992547409920e15, 1e300})
        for (double thr : {4.0, 20.0, 0.3}) expectExactAround<double>(p, thr);
}

TEST(FastBounds, NeverPassACircleThatEqualsTheCentre) {
    for (float p : {2e8f, 1e30f, -1e30f, 16777216.0f, 3.4e38f}) {
        float lo, hi;
        ql_fast_bounds<float>(p, 4.0f, &lo, &hi);
        EXPECT_FALSE(p >= hi) << p;
        EXPECT_FALSE(p <= lo) << p;
    }
    for (double p : {1e17, 1e300, -4e18}) {
        double lo, hi;
        ql_fast_bounds<double>(p, 4.0, &lo, &hi);
        EXPECT_FALSE(p >= hi) << p;
        EXPECT_FALSE(p <= lo) << p;
    }
}

TEST(FastBounds, MarkNoCornerApartFromEveryScore) {
    EXPECT_TRUE(ql_fast_corner(0.0f));
    EXPECT_TRUE(ql_fast_corner(16.0f));
    EXPECT_TRUE(ql_fast_corner(INFINITY));
    EXPECT_FALSE(ql_fast_corner(QL_FAST_NONE));
    EXPECT_FALSE(ql_fast_corner(NAN));
}

}  // namespace
