// Covariance, correlation and median against a host reference in double:
// every accepted type, column means in the covariance, deviations before
// products in the correlation, even and odd counts and the overflow-free
// average of the median, NaN, empty inputs and the argument errors.
#include "statistics_util.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace stattest;

namespace {

using CovHostTypes = ::testing::Types<float, double, int, unsigned, unsigned char, long long,
                                      unsigned long long, short, unsigned short>;
using CorrHostTypes = ::testing::Types<float, double, Bool8, int, unsigned, unsigned char,
                                       long long, unsigned long long, short, unsigned short>;
using MedianHostTypes =
    ::testing::Types<float, double, int, unsigned, unsigned char, short, unsigned short>;

template <typename T>
class CovTyped : public ::testing::Test {};
TYPED_TEST_SUITE(CovTyped, CovHostTypes);

// Column j of the covariance pairs column j of X with column j of Y, each
// about its own column mean.
TYPED_TEST(CovTyped, ColumnsMatchReference) {
    using T = TypeParam;
    const std::vector<dim_t> dims = {7, 3};
    const std::vector<T> x = statData<T>(21, 1);
    const std::vector<T> y = statData<T>(21, 4);
    Handle hx = hostArray(x, dims), hy = hostArray(y, dims);
    const auto xcols = linesAlong(toVs(x), dims, 0), ycols = linesAlong(toVs(y), dims, 0);
    const ql_dtype rtype = statisticType(dtypeOf<T>());
    for (bool biased : {true, false}) {
        std::vector<V> want;
        for (size_t j = 0; j < xcols.size(); j++)
            want.push_back(covariance(xcols[j], ycols[j], biased));
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_cov(out.out(), hx, hy, biased)) << lastError();
        ql_dtype type = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        EXPECT_EQ(rtype, type);
        EXPECT_EQ((std::vector<dim_t>{1, 3, 1, 1}), dimsOf(out));
        expectAllNear(want, out, rtype, biased ? "biased covariance" : "sample covariance");
    }
}

// Each column's own mean is subtracted: X = Y with columns [1, 2, 3] and
// [4, 5, 6] has the biased covariance 2/3 in both columns (the mean of all
// six elements would give 2.9167). Vectors, and row vectors (N = 1: 0 / 0).
TEST(Cov, ColumnMeansVectorsAndRows) {
    Handle m = hostArray(std::vector<float>{1, 2, 3, 4, 5, 6}, {3, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_cov(out.out(), m, m, true));
    const std::vector<float> got = readBack<float>(out);
    ASSERT_EQ(2u, got.size());
    EXPECT_FLOAT_EQ(2.0f / 3, got[0]);
    EXPECT_FLOAT_EQ(2.0f / 3, got[1]);

    Handle a = hostArray(std::vector<float>{1, 2, 3, 4}, {4});
    Handle b = hostArray(std::vector<float>{2, 4, 6, 8}, {4});
    ASSERT_EQ(QL_SUCCESS, ql_cov(out.out(), a, b, false));
    EXPECT_FLOAT_EQ(10.0f / 3, readBack<float>(out).at(0));
    ASSERT_EQ(QL_SUCCESS, ql_cov(out.out(), a, b, true));
    EXPECT_FLOAT_EQ(2.5f, readBack<float>(out).at(0));

    Handle row = hostArray(std::vector<double>{1, 2, 3}, {1, 3});
    ASSERT_EQ(QL_SUCCESS, ql_cov(out.out(), row, row, false));
    for (double v : readBack<double>(out)) EXPECT_TRUE(std::isnan(v));
}

template <typename T>
class CorrcoefTyped : public ::testing::Test {};
TYPED_TEST_SUITE(CorrcoefTyped, CorrHostTypes);

TYPED_TEST(CorrcoefTyped, MatchesReference) {
    using T = TypeParam;
    const std::vector<T> x = statData<T>(24, 2);
    const std::vector<T> y = statData<T>(24, 9);
    Handle hx = hostArray(x, {4, 6}), hy = hostArray(y, {4, 6});
    double re = 0, im = -7;
    ASSERT_EQ(QL_SUCCESS, ql_corrcoef(&re, &im, hx, hy)) << lastError();
    expectNear(correlation(toVs(x), toVs(y)), V{re, 0}, statisticType(dtypeOf<T>()), "corrcoef");
    EXPECT_EQ(-7.0, im);
}

// Exact lines give +1 and -1, a constant input 0 / 0; deviations are taken
// before products, so an offset of 10^4 on f32 data keeps the coefficient.
TEST(Corrcoef, LinesConstantsAndOffsets) {
    struct Case {
        std::vector<float> x, y;
        double want;
    };
    const Case cases[] = {
        {{1, 2, 3}, {2, 4, 6}, 1.0}, {{1, 2, 3}, {3, 2, 1}, -1.0}, {{1, 1, 1}, {1, 2, 3}, NAN}};
    for (const Case &c : cases) {
        Handle x = hostArray(c.x, {3}), y = hostArray(c.y, {3});
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_corrcoef(&re, nullptr, x, y));
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(re));
        else
            EXPECT_NEAR(c.want, re, 1e-6);
    }
    std::vector<float> x, y;
    for (int i = 0; i < 64; i++) {
        x.push_back(10000.0f + float(i % 8));
        y.push_back(10000.0f + float((i * 3) % 8) + float(i % 8));
    }
    Handle hx = hostArray(x, {64}), hy = hostArray(y, {64});
    double re = 0;
    ASSERT_EQ(QL_SUCCESS, ql_corrcoef(&re, nullptr, hx, hy));
    EXPECT_NEAR(correlation(toVs(x), toVs(y)).re, re, 1e-5);
}

// The coefficient of data on an exact line is kept within [-1, 1], where
// the rounded sums would put it a unit in the last place past 1 (and acos
// or sqrt(1 - r r) of it NaN); NaN stays NaN.
template <typename T>
struct LineCase {
    const char *what;
    std::vector<T> x, y;
    double want;
};

template <typename T>
double corrcoefOf(const std::vector<T> &x, const std::vector<T> &y) {
    Handle hx = hostArray(x, {dim_t(x.size())}), hy = hostArray(y, {dim_t(y.size())});
    double re = 0;
    EXPECT_EQ(QL_SUCCESS, ql_corrcoef(&re, nullptr, hx, hy)) << lastError();
    return re;
}

template <typename T>
void checkLines(const std::vector<LineCase<T>> &cases) {
    for (const auto &c : cases) {
        const double r = corrcoefOf(c.x, c.y);
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(r)) << c.what << ": " << r;
        else
            EXPECT_EQ(c.want, r) << c.what << ": " << r - c.want << " off";
    }
}

// y = a x + b for every element of x.
template <typename T>
std::vector<T> lineOf(const std::vector<T> &x, T a, T b) {
    std::vector<T> y;
    for (T v : x) y.push_back(a * v + b);
    return y;
}

// Lines y = a x + b of 3 to 22 points with random slopes and offsets (a
// fixed seed): every coefficient within [-1, 1] and near the slope's sign.
template <typename T>
void checkRandomLines(double tol) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-100, 100);
    for (int k = 0; k < 200; k++) {
        const T a = T(u(gen)), b = T(u(gen));
        std::vector<T> x;
        for (int i = 0; i < 3 + k % 20; i++) x.push_back(T(i) + T(std::round(u(gen)) / 256));
        const double r = corrcoefOf(x, lineOf(x, a, b));
        const std::string what = "line " + std::to_string(k) + " of " + typeid(T).name();
        EXPECT_LE(std::fabs(r), 1.0) << what << ": " << r - std::copysign(1.0, r);
        EXPECT_NEAR(a > 0 ? 1.0 : -1.0, r, tol) << what;
    }
}

TEST(Corrcoef, ExactLinesStayWithinOne) {
    const std::vector<float> x = {61.5f, 81.125f, 52.625f, 45.25f, 3.375f};
    checkLines<float>({
        {"{1, 2, 3} and {2, 4, 6}", {1, 2, 3}, {2, 4, 6}, 1.0},
        {"x and 2 x + 2", x, lineOf(x, 2.0f, 2.0f), 1.0},
        {"x and -2 x + 2", x, lineOf(x, -2.0f, 2.0f), -1.0},
        {"{1, 2, 3} and {6, 4, 2}", {1, 2, 3}, {6, 4, 2}, -1.0},
        {"constant", {5, 5, 5}, {1, 2, 3}, NAN},
        {"NaN element", {1, NAN, 3}, {1, 2, 3}, NAN},
    });
    const std::vector<double> p = {7, 39.375, -6.25, 39.625, -48.125};
    const std::vector<double> q = {-27.5, -18.5, -9.375, 6.25};
    checkLines<double>({
        {"x and x", p, p, 1.0},
        {"x and -x", p, lineOf(p, -1.0, 0.0), -1.0},
        {"another x and x", q, q, 1.0},
        {"another x and -x", q, lineOf(q, -1.0, 0.0), -1.0},
    });
    checkRandomLines<float>(1e-5);
    checkRandomLines<double>(1e-12);
}

// The correlation of data near the ends of the range, whose squares on the
// way overflow or underflow, against the exact coefficient (in long
// double): the same pattern at every scale, and data of very different
// scales in the two inputs.
template <typename T>
struct ScaledCorrelation {
    const char *what;
    std::vector<T> x, y;
};

template <typename T>
long double exactCorrelation(const std::vector<T> &x, const std::vector<T> &y) {
    long double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); i++) mx += x[i], my += y[i];
    mx /= x.size(), my /= y.size();
    long double sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); i++) {
        const long double dx = x[i] - mx, dy = y[i] - my;
        sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
    }
    return sxy / std::sqrt(sxx * syy);
}

template <typename T>
void checkScaledCorrelations(const std::vector<ScaledCorrelation<T>> &cases) {
    for (const auto &c : cases) {
        Handle x = hostArray(c.x, {dim_t(c.x.size())}), y = hostArray(c.y, {dim_t(c.y.size())});
        double re = 0;
        ASSERT_EQ(QL_SUCCESS, ql_corrcoef(&re, nullptr, x, y)) << lastError();
        expectNear({double(exactCorrelation(c.x, c.y)), 0}, {re, 0}, dtypeOf<T>(), c.what);
        EXPECT_LE(std::fabs(re), 1.0) << c.what;
    }
}

template <typename T>
ScaledCorrelation<T> patternAt(const char *what, double scale) {
    ScaledCorrelation<T> c{what, {}, {}};
    for (int i = 0; i < 9; i++) {
        c.x.push_back(T(scale * (1 + i)));
        c.y.push_back(T(scale * (1 + (i * 4) % 9 + 0.5 * (i % 2))));
    }
    return c;
}

TEST(Corrcoef, DataNearTheEndsOfTheRange) {
    checkScaledCorrelations<double>({
        patternAt<double>("f64 near 1e154", 1e154),
        patternAt<double>("f64 near 1e300", 1e300),
        patternAt<double>("f64 near 1e-200", 1e-200),
        patternAt<double>("f64 near 1e-310", 1e-310),
        {"f64 small beside tiny",
         {0.004434375, 0.004756007, 0.003911996, 0.0038005, 0.003409971},
         {2.48e-188, 7.4e-181, 4.09e-208, 2.08e-223, 2.66e-245}},
        {"f64 near 1e200 and 1e201",
         {2.3e200, 4.5e200, 6.7e200, 8e200},
         {1.2e199, 5.5e200, 3.3e201, 1.0e200}},
    });
    checkScaledCorrelations<float>({
        patternAt<float>("f32 near 1e19", 1e19),
        patternAt<float>("f32 near 1e36", 1e36),
        patternAt<float>("f32 near 1e-25", 1e-25),
        {"f32 tiny beside huge", {1e-30f, 3e-30f, 2e-30f, 5e-30f}, {3e37f, 1e38f, 2e38f, 1e37f}},
        // The scale follows the largest magnitude, here of a negative element
        // (scaled by the largest value, 3, the squares overflow).
        {"f32 negative largest", {-1e20f, -2e20f, 1, 3}, {1, 2, 3, 4}},
    });
}

// The ranges of random exact lines y = a x + b in T: x on a grid of step
// xStep in [xLo, xHi], a a nonzero multiple of aStep up to aMax in
// magnitude, b on a grid of step bStep in [bLo, bHi]; every y is held
// exactly by T (and by double, which the integers are computed in).
struct LineRange {
    double xLo, xHi, xStep, aMax, aStep, bLo, bHi, bStep;
};

template <typename T>
LineRange lineRangeOf() {
    if (std::is_same<T, float>::value) return {-500, 500, 0.125, 16, 0.25, -500, 500, 0.5};
    if (std::is_same<T, double>::value)
        return {-4096, 4096, 1.0 / 256, 64, 1.0 / 16, -4096, 4096, 0.25};
    if (std::is_same<T, long long>::value) return {-1e9, 1e9, 1, 1024, 1, -1e9, 1e9, 1};
    if (std::is_same<T, unsigned long long>::value) return {0, 1e9, 1, 1024, 1, 2e12, 3e12, 1};
    if (std::is_same<T, int>::value) return {-3e4, 3e4, 1, 256, 1, -3e4, 3e4, 1};
    if (std::is_same<T, unsigned>::value) return {0, 3e4, 1, 256, 1, 1e7, 2e7, 1};
    if (std::is_same<T, short>::value) return {-100, 100, 1, 100, 1, -100, 100, 1};
    if (std::is_same<T, unsigned short>::value) return {0, 200, 1, 100, 1, 20100, 25000, 1};
    if (std::is_same<T, unsigned char>::value) return {0, 15, 1, 8, 1, 120, 135, 1};
    return {0, 1, 1, 1, 1, 0, 0, 1};  // b8: y = x or y = 1 - x
}

template <typename T>
T fromDouble(double v) {
    if constexpr (std::is_same<T, Bool8>::value)
        return Bool8{static_cast<unsigned char>(v)};
    else
        return static_cast<T>(v);
}

// n points of a random exact line in T with the sign of its slope; the first
// two points are the ends of the x range, so x is never constant.
template <typename T>
std::pair<std::vector<T>, std::vector<T>> randomLine(std::mt19937 &gen, int n, double *sign) {
    const LineRange l = lineRangeOf<T>();
    auto onGrid = [&](double lo, double hi, double step) {
        std::uniform_int_distribution<long long> k(0, static_cast<long long>((hi - lo) / step));
        return lo + static_cast<double>(k(gen)) * step;
    };
    std::uniform_int_distribution<long long> m(1, static_cast<long long>(l.aMax / l.aStep));
    double a = static_cast<double>(m(gen)) * l.aStep * (gen() % 2 ? 1 : -1);
    double b = onGrid(l.bLo, l.bHi, l.bStep);
    if (std::is_same<T, Bool8>::value) b = a < 0 ? 1 : 0;
    std::vector<T> x, y;
    for (int i = 0; i < n; i++) {
        const double v = i == 0 ? l.xLo : i == 1 ? l.xHi : onGrid(l.xLo, l.xHi, l.xStep);
        x.push_back(fromDouble<T>(v));
        y.push_back(fromDouble<T>(a * v + b));
    }
    *sign = a > 0 ? 1.0 : -1.0;
    return {x, y};
}

template <typename T>
class CorrcoefLine : public ::testing::Test {};
TYPED_TEST_SUITE(CorrcoefLine, CorrHostTypes);

// Data on an exact line give exactly 1 or -1 in every type: random lines of
// 2 to 41 points and of 1000 points, slopes of both signs, a fixed seed.
TYPED_TEST(CorrcoefLine, ExactLinesGiveExactlyOne) {
    using T = TypeParam;
    std::mt19937 gen(109);
    for (int k = 0; k < 120; k++) {
        const int n = k < 110 ? 2 + k % 40 : 1000;
        double sign = 0;
        const auto line = randomLine<T>(gen, n, &sign);
        EXPECT_EQ(sign, corrcoefOf(line.first, line.second))
            << "line " << k << " of " << n << " points";
    }
}

// Exact lines where the rounded sums once came out a unit in the last place
// short of 1, and data near a line but off it, whose coefficient just inside
// 1 is still the coefficient's own (to the rounding of its type).
TEST(Corrcoef, ExactLinesGiveExactlyOneWhereRoundingFellShort) {
    const std::vector<double> x = {61.5, 81.125, 52.625, 45.25, 3.375};
    std::vector<float> t;
    for (int i = 0; i < 1000; i++) t.push_back(float(i) / 8);
    checkLines<double>({{"f64 x and 2 x + 2", x, lineOf(x, 2.0, 2.0), 1.0}});
    checkLines<float>({{"f32 x and 4 - x over 1000 points", t, lineOf(t, -1.0f, 4.0f), -1.0}});
    std::vector<double> off = lineOf(x, 2.0, 2.0);
    off[2] += 1e-3;
    std::vector<float> offf = lineOf(t, -1.0f, 4.0f);
    offf[500] += 8.0f;
    const double r = corrcoefOf(x, off), rf = corrcoefOf(t, offf);
    EXPECT_LT(r, 1.0);
    EXPECT_NEAR(double(exactCorrelation(x, off)), r, 4e-16);
    EXPECT_GT(rf, -1.0);
    EXPECT_NEAR(double(exactCorrelation(t, offf)), rf, 2e-7);
}

// Constants whose mean does not round back to them give NaN; exact lines of
// a large offset and a small spread, and lines whose rounded means leave
// their deviations off centre, give exactly 1 or -1.
TEST(Corrcoef, ConstantsAndLinesAtAnyOffset) {
    const std::vector<float> tenths(10, 0.001f);
    std::vector<double> large, fine;
    for (int i = 0; i < 100; i++) large.push_back(1.7e15 + i);
    for (int k = 0; k < 20; k++) fine.push_back(0x1p21 + k * 0x1p-17);
    checkLines<double>({
        {"f64 {0.1, 0.1, 0.1} and {1, 2, 4}", {0.1, 0.1, 0.1}, {1, 2, 4}, NAN},
        {"f64 {1, 2, 4} and {0.1, 0.1, 0.1}", {1, 2, 4}, {0.1, 0.1, 0.1}, NAN},
        {"f64 1.7e15 + i and 1.7e15 + i + 8", large, lineOf(large, 1.0, 8.0), 1.0},
        {"f64 1.7e15 + i and its negation", large, lineOf(large, -1.0, 0.0), -1.0},
        {"f64 2^21 + k 2^-17 and -2 x + 3 2^21", fine, lineOf(fine, -2.0, 0x1p21 * 3), -1.0},
    });
    checkLines<float>({
        {"f32 ten 0.001 and 2 x + 1", tenths, lineOf(tenths, 2.0f, 1.0f), NAN},
    });
}

template <typename T>
class MedianTyped : public ::testing::Test {};
TYPED_TEST_SUITE(MedianTyped, MedianHostTypes);

// Along each dimension of a 4 x 3 x 2 x 2 array (even and odd lengths) and
// over the whole array (even and odd counts).
TYPED_TEST(MedianTyped, MatchesReference) {
    using T = TypeParam;
    const std::vector<dim_t> dims = {4, 3, 2, 2};
    const std::vector<T> data = statData<T>(48, 6);
    const std::vector<V> vals = toVs(data);
    const ql_dtype rtype = dtypeOf<T>() == f64 ? f64 : f32;
    Handle in = hostArray(data, dims);
    for (int dim = 0; dim < 4; dim++) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), in, dim)) << lastError();
        ql_dtype type = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        EXPECT_EQ(rtype, type);
        EXPECT_EQ(reducedDims(dims, dim), dimsOf(out));
        expectAllNear(alongLines(vals, dims, dim, [](auto &l) { return median(l); }), out, rtype,
                      "median along " + std::to_string(dim));
    }
    for (size_t n : {48, 47}) {
        const std::vector<T> part(data.begin(), data.begin() + long(n));
        Handle h = hostArray(part, {dim_t(n)});
        double re = 0, im = -7;
        ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, &im, h)) << lastError();
        expectNear(median(toVs(part)), V{re, 0}, rtype, "median_all of " + std::to_string(n));
        EXPECT_EQ(-7.0, im);
    }
}

// The two middle values are averaged without overflow and, for integers,
// without rounding them to f32 first: the median of 2^24 + 1 and 2^24 + 5 is
// 2^24 + 3, which rounds to 2^24 + 4 (an f32 sum would give 2^24 + 2).
TEST(Median, AveragesWithoutOverflowOrEarlyRounding) {
    Handle big32 = hostArray(std::vector<float>{FLT_MAX, FLT_MAX, 1, FLT_MAX}, {2, 2});
    Handle big64 = hostArray(std::vector<double>{DBL_MAX, DBL_MAX}, {2});
    Handle ints = hostArray(std::vector<int>{16777221, 16777217}, {2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), big32, 0));
    EXPECT_EQ((std::vector<float>{FLT_MAX, FLT_MAX / 2}), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), big64, 0));
    EXPECT_EQ(std::vector<double>{DBL_MAX}, readBack<double>(out));
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), ints, 0));
    EXPECT_EQ(std::vector<float>{16777220.0f}, readBack<float>(out));
    double re = 0;
    for (const auto &[in, want] :
         {std::pair<ql_array, double>{big64, DBL_MAX}, {ints, 16777220.0}}) {
        ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, nullptr, in));
        EXPECT_EQ(want, re);
    }
    Handle pair32 = hostArray(std::vector<float>{FLT_MAX, FLT_MAX}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, nullptr, pair32));
    EXPECT_EQ(double(FLT_MAX), re);
}

// Small cases: odd and even counts of integers, a dimension of length 1
// (the input converted), NaN ordered after every number, a view.
TEST(Median, SmallCasesNaNAndViews) {
    Handle u8col = hostArray(std::vector<unsigned char>{3, 1, 2}, {3});
    Handle s32col = hostArray(std::vector<int>{4, 1, 3, 2}, {4});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), u8col, 0));
    EXPECT_EQ(std::vector<float>{2}, readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), s32col, 0));
    EXPECT_EQ(std::vector<float>{2.5f}, readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), s32col, 2));
    EXPECT_EQ((std::vector<float>{4, 1, 3, 2}), readBack<float>(out));
    double re = 0;
    Handle u16 = hostArray(std::vector<unsigned short>{1, 2}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, nullptr, u16));
    EXPECT_EQ(1.5, re);

    const float nan = NAN;
    Handle withNan = hostArray(std::vector<float>{nan, 1, 3}, {3});
    ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, nullptr, withNan));
    EXPECT_EQ(3.0, re);

    const std::vector<double> data = statData<double>(30, 8);
    Handle parent = hostArray(data, {5, 6});
    Handle view = viewOf<double>(parent, {{0, 4, 2}, {1, 5, 1}});
    std::vector<V> vals;
    for (int j = 1; j <= 5; j++)
        for (int i = 0; i <= 4; i += 2) vals.push_back(toV(data[size_t(j * 5 + i)]));
    for (int dim : {0, 1}) {
        ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), view, dim));
        expectAllNear(alongLines(vals, {3, 5}, dim, [](auto &l) { return median(l); }), out, f64,
                      "median of a view along " + std::to_string(dim));
    }
    ASSERT_EQ(QL_SUCCESS, ql_median_all(&re, nullptr, view));
    EXPECT_EQ(median(vals).re, re);
}

// Empty inputs: an empty result where the result has no elements, 203
// where a statistic of no elements would be asked for.
TEST(StatisticsPairsEmpty, EmptyResultsOrRefused) {
    Handle rows0 = emptyOf(f32, {0, 3});
    Handle cols0 = emptyOf(f32, {3, 0});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_median(out.out(), rows0, 1));
    EXPECT_EQ((std::vector<dim_t>{0, 1, 1, 1}), dimsOf(out));
    ASSERT_EQ(QL_SUCCESS, ql_cov(out.out(), cols0, cols0, true));
    EXPECT_EQ((std::vector<dim_t>{1, 0, 1, 1}), dimsOf(out));
    ql_array refused = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_median(&refused, rows0, 0));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_cov(&refused, rows0, rows0, false));
    EXPECT_EQ(nullptr, refused);
    double re = -7;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_median_all(&re, nullptr, rows0));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_corrcoef(&re, nullptr, rows0, rows0));
    EXPECT_EQ(-7.0, re);
}

TEST(StatisticsPairsErrors, ArgumentsTypesAndShapes) {
    Handle f23 = hostArray(std::vector<float>(6, 1), {2, 3});
    Handle f32b = hostArray(std::vector<float>(6, 1), {3, 2});
    Handle u23 = hostArray(std::vector<unsigned char>(6, 1), {2, 3});
    Handle cube = hostArray(std::vector<float>(8, 1), {2, 2, 2});
    Handle col = hostArray(std::vector<float>(6, 1), {6});
    Handle row = hostArray(std::vector<float>(6, 1), {1, 6});
    Handle b8in = hostArray(std::vector<Bool8>(6, Bool8{1}), {2, 3});
    Handle c32in = hostArray(std::vector<CFloat>(6, CFloat{1, 0}), {2, 3});
    Handle s64in = hostArray(std::vector<long long>(6, 1), {2, 3});
    double re = 0;
    const std::vector<ErrorCase> cases = {
        {"cov of 3 dimensions", [&](ql_array *o) { return ql_cov(o, cube, cube, true); },
         QL_ERR_INVALID_ARGUMENT, "(xDims.ndims()<=2)"},
        {"cov of a column and a matrix", [&](ql_array *o) { return ql_cov(o, col, f23, true); },
         QL_ERR_INVALID_ARGUMENT, "(xDims.ndims()==yDims.ndims())"},
        {"cov of 2x3 and 3x2", [&](ql_array *o) { return ql_cov(o, f23, f32b, true); },
         QL_ERR_INVALID_ARGUMENT, "(xDims[0]==yDims[0])"},
        {"cov of u8 and f32", [&](ql_array *o) { return ql_cov(o, u23, f23, true); },
         QL_ERR_INVALID_ARGUMENT, "(xType==yType)"},
        {"cov of b8", [&](ql_array *o) { return ql_cov(o, b8in, b8in, true); },
         QL_ERR_UNSUPPORTED_TYPE, ""},
        {"cov of c32", [&](ql_array *o) { return ql_cov(o, c32in, c32in, true); },
         QL_ERR_UNSUPPORTED_TYPE, ""},
        {"corrcoef of 2x3 and 3x2",
         [&](ql_array *) { return ql_corrcoef(&re, nullptr, f23, f32b); }, QL_ERR_INVALID_ARGUMENT,
         "(xDims[i]==yDims[i])"},
        {"corrcoef of a column and a row",
         [&](ql_array *) { return ql_corrcoef(&re, nullptr, col, row); }, QL_ERR_INVALID_ARGUMENT,
         "(xDims.ndims()==yDims.ndims())"},
        {"corrcoef of u8 and f32", [&](ql_array *) { return ql_corrcoef(&re, nullptr, u23, f23); },
         QL_ERR_INVALID_ARGUMENT, "(xType==yType)"},
        {"corrcoef of c32", [&](ql_array *) { return ql_corrcoef(&re, nullptr, c32in, c32in); },
         QL_ERR_UNSUPPORTED_TYPE, ""},
        {"median dim 4", [&](ql_array *o) { return ql_median(o, f23, 4); }, QL_ERR_INVALID_ARGUMENT,
         "(dim>=0 && dim<=3)"},
        {"median dim -1", [&](ql_array *o) { return ql_median(o, f23, -1); },
         QL_ERR_INVALID_ARGUMENT, "(dim>=0 && dim<=3)"},
    };
    expectErrors(cases);
    for (ql_array refused : {b8in.get(), c32in.get(), s64in.get()}) {
        ql_array out = nullptr;
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_median(&out, refused, 0));
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_median_all(&re, nullptr, refused));
    }
}

}  // namespace
