// Template matching in both libraries against a host reference: every
// measure, every accepted type, templates that meet the border or exceed the
// image, stacks, views, and the refusals of the entry point.
#include "../api_test_util.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace apitest;

// The map of measure m for every slice of s (d0 x d1 x k) and template t
// (t0 x t1), in W, summing as the library sums; LSAD and LSSD scale by the
// window's exact sum over the template's.
template <typename W, typename T>
std::vector<W> hostMatch(const std::vector<T> &s, dim_t d0, dim_t d1, dim_t k,
                         const std::vector<T> &t, dim_t t0, dim_t t1, int m) {
    std::vector<W> out(size_t(d0 * d1 * k));
    const W area = W(t0 * t1);
    W tm = 0;
    long double exactSum = 0;
    for (dim_t j = 0; j < t1; ++j)
        for (dim_t i = 0; i < t0; ++i) {
            tm += W(t[size_t(i + j * t0)]);
            exactSum += static_cast<long double>(t[size_t(i + j * t0)]);
        }
    tm /= area;
    for (dim_t z = 0; z < k; ++z)
        for (dim_t y = 0; y < d1; ++y)
            for (dim_t x = 0; x < d0; ++x) {
                auto S = [&](dim_t i, dim_t j) {
                    return x + i < d0 && y + j < d1
                               ? W(s[size_t(z * d0 * d1 + (x + i) + (y + j) * d0)])
                               : W(0);
                };
                W wm = 0;
                long double exactWindow = 0;
                for (dim_t j = 0; j < t1; ++j)
                    for (dim_t i = 0; i < t0; ++i) {
                        wm += S(i, j);
                        exactWindow += static_cast<long double>(S(i, j));
                    }
                wm /= area;
                // A template of mean 0 is compared unscaled.
                const W r = (m == 2 || m == 5) && exactSum != 0 ? W(exactWindow / exactSum) : W(1);
                W acc = 0;
                for (dim_t j = 0; j < t1; ++j)
                    for (dim_t i = 0; i < t0; ++i) {
                        const W sv = S(i, j), tv = W(t[size_t(i + j * t0)]);
                        W d = m == 1 || m == 4   ? ((sv - wm) - tv) + tm
                              : m == 2 || m == 5 ? sv - r * tv
                                                 : sv - tv;
                        acc += m < 3 ? std::fabs(d) : d * d;
                    }
                out[size_t(z * d0 * d1 + x + y * d0)] = acc;
            }
    return out;
}

template <typename W>
void expectClose(const std::vector<W> &want, const std::vector<W> &got, const char *what, int m) {
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const double tol = 1e-4 * (1 + std::fabs(double(want[i])));
        ASSERT_NEAR(double(want[i]), double(got[i]), tol)
            << what << " measure " << m << " at " << i;
    }
}

// The templates of expectEveryMeasure: values of 1 to 60, of -60 to -1 (a
// negative mean, scaled as a positive one), all zero, or of mean zero
// (alternating signs about 0).
enum class Template { Random, Negative, Zero, ZeroMean };

template <typename T>
void expectEveryMeasure(dim_t d0, dim_t d1, dim_t k, dim_t t0, dim_t t1, unsigned seed,
                        Template kind = Template::Random) {
    using W = std::conditional_t<std::is_same_v<T, double>, double, float>;
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(1, 60);
    std::vector<T> s(size_t(d0 * d1 * k)), t(size_t(t0 * t1));
    for (T &v : s) v = T(dist(gen));
    for (size_t i = 0; i < t.size(); ++i) {
        // Zero mean: pairs +v, -v, and a last 0 in an odd template.
        const int pair = 3 * int(i / 2 + 1);
        const bool last = i + 1 == t.size() && i % 2 == 0;
        t[i] = kind == Template::Random         ? T(dist(gen))
               : kind == Template::Negative     ? T(-dist(gen))
               : kind == Template::Zero || last ? T(0)
                                                : T(i % 2 ? -pair : pair);
    }
    Handle hs = hostArray(s, {d0, d1, k}), ht = hostArray(t, {t0, t1});
    for (int m = QL_SAD; m <= QL_LSSD; ++m) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, ht, ql_match_type(m)));
        EXPECT_EQ((std::vector<dim_t>{d0, d1, k, 1}), dimsOf(out));
        ql_dtype type = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        EXPECT_EQ((std::is_same_v<T, double> ? f64 : f32), type);
        expectClose(hostMatch<W>(s, d0, d1, k, t, t0, t1, m), readBack<W>(out), typeid(T).name(),
                    m);
    }
}

TEST(MatchTemplate, EveryMeasureAndTypeAgainstTheHostReference) {
    // A stack of two 19 x 17 images; the 4 x 3 template meets the right and
    // bottom borders.
    expectEveryMeasure<float>(19, 17, 2, 4, 3, 1);
    expectEveryMeasure<double>(19, 17, 2, 4, 3, 2);
    expectEveryMeasure<unsigned char>(19, 17, 1, 4, 3, 3);
    expectEveryMeasure<short>(9, 8, 1, 3, 3, 4);
    expectEveryMeasure<unsigned short>(9, 8, 1, 3, 3, 5);
    expectEveryMeasure<int>(9, 8, 1, 3, 3, 6);
    expectEveryMeasure<unsigned>(9, 8, 1, 3, 3, 7);
    // A template larger than the image; a 1 x n template.
    expectEveryMeasure<float>(5, 4, 1, 7, 6, 8);
    expectEveryMeasure<float>(6, 5, 1, 1, 3, 9);
    // Rows long enough for windows that lie wholly inside them.
    expectEveryMeasure<float>(75, 6, 2, 5, 3, 10);
    expectEveryMeasure<unsigned char>(70, 5, 1, 3, 2, 11);
    // A row one pixel short of a whole run of 32 windows inside it.
    expectEveryMeasure<float>(33, 6, 1, 3, 3, 12);
}

// LSAD and LSSD cannot scale a template of mean 0 to the window's mean: it is
// compared unscaled, and the map stays finite (a black patch as template).
TEST(MatchTemplate, TemplatesOfMeanZeroGiveFiniteMaps) {
    for (Template kind : {Template::Zero, Template::ZeroMean}) {
        expectEveryMeasure<float>(19, 17, 2, 4, 3, 13, kind);
        expectEveryMeasure<float>(75, 6, 1, 5, 3, 14, kind);
        expectEveryMeasure<double>(19, 17, 1, 3, 3, 15, kind);
        expectEveryMeasure<int>(70, 5, 1, 3, 2, 16, kind);
        if (kind == Template::Zero) expectEveryMeasure<unsigned char>(70, 5, 1, 3, 2, 17, kind);
    }
}

// A template of negative mean is scaled to the window's mean as one of
// positive mean is (r = window mean / template mean, negative).
TEST(MatchTemplate, TemplatesOfNegativeMeanAreScaled) {
    expectEveryMeasure<float>(19, 17, 2, 4, 3, 18, Template::Negative);
    expectEveryMeasure<float>(75, 6, 1, 5, 3, 19, Template::Negative);
    expectEveryMeasure<double>(19, 17, 1, 3, 3, 20, Template::Negative);
    expectEveryMeasure<short>(70, 5, 1, 3, 2, 21, Template::Negative);
    expectEveryMeasure<int>(9, 8, 1, 3, 3, 22, Template::Negative);
}

// Whether a template's mean is 0 is decided exactly, not from its rounded
// sum: {1e8, 1, -1e8, -1} sums to -1 in single precision (a mean of -0.25,
// which would scale the template by -4 to a window of ones), yet its mean
// is 0, so LSAD and LSSD give the maps of SAD and SSD.
TEST(MatchTemplate, AMeanOfZeroIsDecidedExactly) {
    Handle ones = hostArray(std::vector<float>(36, 1.0f), {6, 6});
    struct Case {
        std::vector<float> t;
        dim_t t0, t1;
    } cases[] = {{{1e8f, 1, -1e8f, -1}, 2, 2},
                 // Values spanning more than 2^24, whose compensated sum is
                 // not 0 either.
                 {{65536, 0.0182f, -0.0182f, -65536, -0.000245f, 0.000245f}, 2, 3}};
    for (const Case &c : cases) {
        Handle t = hostArray(c.t, {c.t0, c.t1});
        for (const auto &[scaled, plain] :
             {std::pair{QL_LSAD, QL_SAD}, std::pair{QL_LSSD, QL_SSD}}) {
            Handle got, want;
            ASSERT_EQ(QL_SUCCESS, ql_match_template(got.out(), ones, t, scaled));
            ASSERT_EQ(QL_SUCCESS, ql_match_template(want.out(), ones, t, plain));
            const std::vector<float> g = readBack<float>(got);
            EXPECT_EQ(readBack<float>(want), g) << "measure " << scaled << ", " << c.t.size();
            for (float v : g) ASSERT_TRUE(std::isfinite(v)) << "measure " << scaled;
        }
    }
    // The exact decision in double precision and for integers.
    Handle dones = hostArray(std::vector<double>(36, 1.0), {6, 6});
    Handle got, want;
    for (const std::vector<double> &v :
         {std::vector<double>{1e17, 1, -1e17, -1},
          std::vector<double>{0x1p70, 0.0182, -0.0182, -0x1p70, -0.000245, 0.000245}}) {
        Handle dt = hostArray(v, {2, dim_t(v.size() / 2)});
        ASSERT_EQ(QL_SUCCESS, ql_match_template(got.out(), dones, dt, QL_LSAD));
        ASSERT_EQ(QL_SUCCESS, ql_match_template(want.out(), dones, dt, QL_SAD));
        EXPECT_EQ(readBack<double>(want), readBack<double>(got)) << "f64, " << v.size();
    }
    Handle iones = hostArray(std::vector<int>(36, 1), {6, 6});
    Handle it = hostArray(std::vector<int>{100000000, 1, -100000000, -1}, {2, 2});
    ASSERT_EQ(QL_SUCCESS, ql_match_template(got.out(), iones, it, QL_LSSD));
    ASSERT_EQ(QL_SUCCESS, ql_match_template(want.out(), iones, it, QL_SSD));
    EXPECT_EQ(readBack<float>(want), readBack<float>(got)) << "s32";
}

// LSAD and LSSD scale the template by the window's mean over the template's
// exact mean, though the template's values cancel in its rounded sum:
// {1e8, 1, -1e8, 0} (mean 0.25, which rounds to 0 in single precision) is
// scaled, {1e8, 2, -1e8, 6} by its mean 2 (not 1.5), {1e8, 1, -1e8} by 1/3;
// in double precision {1e17, 2, -1e17, 6}; for integers the same values.
template <typename T>
void expectScaledByTheExactMean(const std::vector<T> &t, dim_t t0, dim_t t1) {
    using W = std::conditional_t<std::is_same_v<T, double>, double, float>;
    const dim_t d0 = 7, d1 = 6;
    std::vector<T> s(size_t(d0 * d1));
    for (size_t i = 0; i < s.size(); ++i) s[i] = T((i * 7) % 11);
    Handle hs = hostArray(s, {d0, d1}), ht = hostArray(t, {t0, t1});
    for (int m : {QL_LSAD, QL_LSSD}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, ht, ql_match_type(m)));
        expectClose(hostMatch<W>(s, d0, d1, 1, t, t0, t1, m), readBack<W>(out), typeid(T).name(),
                    m);
    }
}

TEST(MatchTemplate, TheScaleComesFromTheExactMeanOfTheTemplate) {
    const struct {
        std::vector<double> t;
        dim_t t0, t1;
    } cases[] = {{{1e8, 1, -1e8, 0}, 2, 2}, {{1e8, 2, -1e8, 6}, 2, 2}, {{1e8, 1, -1e8}, 1, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.t[1]) + ", " + std::to_string(c.t.size()) + " elements");
        expectScaledByTheExactMean(std::vector<float>(c.t.begin(), c.t.end()), c.t0, c.t1);
        expectScaledByTheExactMean(std::vector<int>(c.t.begin(), c.t.end()), c.t0, c.t1);
    }
    expectScaledByTheExactMean(std::vector<double>{1e17, 2, -1e17, 6}, 2, 2);
}

// A photograph-like d0 x d1 image of T: a smooth shading with noise over
// the type's range (0 and 1 for b8, full mantissas for the floating types).
template <typename T>
std::vector<T> photograph(dim_t d0, dim_t d1, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> noise(0, 0.25);
    std::vector<T> v(size_t(d0 * d1));
    for (dim_t y = 0; y < d1; ++y)
        for (dim_t x = 0; x < d0; ++x) {
            const double u = 0.75 * double(x + 2 * y) / double(d0 + 2 * d1) + noise(gen);
            T &at = v[size_t(x + y * d0)];
            if constexpr (std::is_same_v<T, Bool8>)
                at.v = u > 0.5;
            else if constexpr (std::is_floating_point_v<T>)
                at = T(u);
            else
                at = T(double(std::numeric_limits<T>::lowest()) +
                       u * (double(std::numeric_limits<T>::max()) -
                            double(std::numeric_limits<T>::lowest())));
        }
    return v;
}

// The t0 x t1 window of the d0-wide image v whose top-left element is (x, y).
template <typename T>
std::vector<T> windowOf(const std::vector<T> &v, dim_t d0, dim_t x, dim_t y, dim_t t0, dim_t t1) {
    std::vector<T> w;
    for (dim_t j = 0; j < t1; ++j)
        for (dim_t i = 0; i < t0; ++i) w.push_back(v[size_t(x + i + (y + j) * d0)]);
    return w;
}

// The template cut from the image itself scores exactly 0 under LSAD and
// LSSD where it was cut, as it does under SAD and SSD: the window's scale
// is exactly 1. Cut where a run of windows lies inside the image and where
// the window meets the right and bottom borders, for templates of up to
// 21 x 21 elements, copied out or as a view.
template <typename T>
void expectCopiesScoreZero(unsigned seed) {
    using W = std::conditional_t<std::is_same_v<T, double>, double, float>;
    const dim_t d0 = 80, d1 = 48;
    const std::vector<T> s = photograph<T>(d0, d1, seed);
    Handle hs = hostArray(s, {d0, d1});
    const struct { dim_t t0, t1; } sizes[] = {{21, 21}, {8, 8}, {5, 3}, {1, 7}};
    for (const auto &size : sizes)
        for (const auto &[x, y] :
             {std::pair{dim_t(3), dim_t(2)}, std::pair{d0 - size.t0, d1 - size.t1}}) {
            // The template copied out, and as a view of the image.
            Handle copied = hostArray(windowOf(s, d0, x, y, size.t0, size.t1), {size.t0, size.t1});
            Handle view = viewOf<T>(hs, {{double(x), double(x + size.t0 - 1), 1},
                                         {double(y), double(y + size.t1 - 1), 1}});
            for (const ql_array ht : {copied.get(), view.get()})
                for (int m : {QL_LSAD, QL_LSSD}) {
                    Handle out;
                    ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, ht, ql_match_type(m)));
                    EXPECT_EQ(W(0), readBack<W>(out)[size_t(x + y * d0)])
                        << typeid(T).name() << " measure " << m << ", " << size.t0 << " x "
                        << size.t1 << " template cut at (" << x << ", " << y << ")"
                        << (ht == view.get() ? " as a view" : "");
                }
        }
}

TEST(MatchTemplate, ACopyOfTheTemplateScoresZeroInTheScaledMeasures) {
    expectCopiesScoreZero<float>(31);
    expectCopiesScoreZero<double>(32);
    expectCopiesScoreZero<Bool8>(33);
    expectCopiesScoreZero<unsigned char>(34);
    expectCopiesScoreZero<short>(35);
    expectCopiesScoreZero<unsigned short>(36);
    expectCopiesScoreZero<int>(37);
    expectCopiesScoreZero<unsigned>(38);
}

// A black window scores 0 under LSAD and LSSD whatever the template (its
// scale is 0), so the copy of a photograph's patch must score 0 as well to
// be found: the search (the minimum, of equal minima the last) of an image
// whose top rows are black finds the copy below them.
template <typename T>
void expectTheCopyFoundBesideBlack() {
    const dim_t d0 = 64, d1 = 60, t0 = 21, t1 = 21, x = 30, y = 35;
    std::vector<T> s = photograph<T>(d0, d1, 40);
    std::fill(s.begin(), s.begin() + 24 * d0, T(0));
    Handle hs = hostArray(s, {d0, d1}), ht = hostArray(windowOf(s, d0, x, y, t0, t1), {t0, t1});
    for (int m : {QL_LSAD, QL_LSSD}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, ht, ql_match_type(m)));
        double value = -1;
        unsigned at = 0;
        ASSERT_EQ(QL_SUCCESS, ql_imin_all(&value, nullptr, &at, out));
        EXPECT_EQ(0.0, value) << typeid(T).name() << " measure " << m;
        EXPECT_EQ(unsigned(x + y * d0), at) << typeid(T).name() << " measure " << m;
    }
}

TEST(MatchTemplate, TheSearchFindsTheCopyInAnImageWithBlackRegions) {
    expectTheCopyFoundBesideBlack<float>();
    expectTheCopyFoundBesideBlack<unsigned char>();
}

TEST(MatchTemplate, ABatchAlongDimensionsTwoAndThreeIsMatchedImageByImage) {
    // 17 x 18 spans two 16 x 16 tiles each way; the six images lie along
    // dimensions 2 and 3.
    std::vector<float> s(size_t(17 * 18 * 6)), t(5 * 4);
    for (size_t i = 0; i < s.size(); ++i) s[i] = float((i * 29) % 31);
    for (size_t i = 0; i < t.size(); ++i) t[i] = float((i * 7) % 11);
    Handle hs = hostArray(s, {17, 18, 3, 2}), ht = hostArray(t, {5, 4});
    for (int m : {int(QL_SAD), int(QL_ZSSD)}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, ht, ql_match_type(m)));
        EXPECT_EQ((std::vector<dim_t>{17, 18, 3, 2}), dimsOf(out));
        expectClose(hostMatch<float>(s, 17, 18, 6, t, 5, 4, m), readBack<float>(out), "batch", m);
    }
}

TEST(MatchTemplate, ACutOutTemplateMatchesWhereItWasCut) {
    std::vector<float> s(12 * 10);
    for (size_t i = 0; i < s.size(); ++i) s[i] = float((i * 37) % 23);
    std::vector<float> t;
    for (dim_t y = 4; y < 7; ++y)
        for (dim_t x = 5; x < 9; ++x) t.push_back(s[size_t(x + 12 * y)]);
    Handle hs = hostArray(s, {12, 10}), ht = hostArray(t, {4, 3}), out;
    ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, ht, QL_SAD));
    EXPECT_EQ(0.0f, readBack<float>(out)[5 + 12 * 4]);
    // The same template as a view of the image.
    Handle view = viewOf<float>(hs, {{5, 8, 1}, {4, 6, 1}});
    ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hs, view, QL_SSD));
    EXPECT_EQ(0.0f, readBack<float>(out)[5 + 12 * 4]);
    // b8: 0 and 1 read as small integers.
    std::vector<Bool8> bits(6 * 6);
    for (size_t i = 0; i < bits.size(); ++i) bits[i].v = (i % 3 == 0) ? 1 : 0;
    Handle hb = hostArray(bits, {6, 6});
    Handle tb = hostArray(std::vector<Bool8>{{1}, {0}, {0}, {1}}, {2, 2});
    ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), hb, tb, QL_SAD));
    std::vector<unsigned char> raw(bits.size());
    for (size_t i = 0; i < bits.size(); ++i) raw[i] = bits[i].v;
    expectClose(hostMatch<float>(raw, 6, 6, 1, std::vector<unsigned char>{1, 0, 0, 1}, 2, 2, 0),
                readBack<float>(out), "b8", 0);
}

TEST(MatchTemplate, Refusals) {
    Handle s = hostArray(std::vector<float>(20), {5, 4}),
           t = hostArray(std::vector<float>(4), {2, 2});
    Handle out;
    for (int m : {int(QL_NCC), int(QL_ZNCC), int(QL_SHD), -1, 9}) {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_match_template(out.out(), s, t, ql_match_type(m)));
        EXPECT_NE(std::string::npos, lastError().find("(m_type>=QL_SAD && m_type<=QL_LSSD)"));
    }
    Handle column = hostArray(std::vector<float>(5), {5, 1});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_match_template(out.out(), column, t, QL_SAD));
    Handle row = hostArray(std::vector<float>(5), {1, 5});
    ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), row, t, QL_SAD));
    Handle t3 = hostArray(std::vector<float>(8), {2, 2, 2}),
           one = hostArray(std::vector<float>(1), {1, 1});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_match_template(out.out(), s, t3, QL_SAD));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_match_template(out.out(), s, one, QL_SAD));
    EXPECT_NE(std::string::npos, lastError().find("(tNumDims==2)"));
    Handle td = hostArray(std::vector<double>(4), {2, 2});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_match_template(out.out(), s, td, QL_SAD));
    EXPECT_NE(std::string::npos, lastError().find("(sType==tInfo.getType())"));
    Handle l = hostArray(std::vector<long long>(20), {5, 4}),
           lt = hostArray(std::vector<long long>(4), {2, 2});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_match_template(out.out(), l, lt, QL_SAD));
    out.reset();
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_match_template(out.out(), s, t, QL_NCC));
    EXPECT_EQ(nullptr, out.get());
}

}  // namespace
