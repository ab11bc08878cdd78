// The levels the resampling calls give, as image.h states them: a bilinear
// blend stays within the pixels it blends (a constant image stays constant
// through resize, rotate and the transforms, at scales that put the row
// forms' eight-pixel steps and the halving's fixed cells to work), and
// integer results are the blend converted toward zero.
#include "geometry_util.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

using namespace geomtest;

// Whether a and b are one value, the signs of zeros included (-0 stays
// -0); complex values part by part.
template <typename T>
bool sameValue(const T &a, const T &b) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>)
        return sameValue(a.re, b.re) && sameValue(a.im, b.im);
    else
        return a == b && std::signbit(double(a)) == std::signbit(double(b));
}

template <typename T>
std::string valueText(const T &v) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>)
        return "(" + valueText(v.re) + ", " + valueText(v.im) + ")";
    else
        return std::to_string(v) + (std::signbit(double(v)) ? " (negative)" : "");
}

// Every element of out: value, or 0 where zeroOutside allows a pixel that
// reads nothing of the image; at least one of them the value.
template <typename T>
void expectLevel(ql_array out, T value, bool zeroOutside, const std::string &what) {
    const std::vector<T> got = readBack<T>(out);
    ASSERT_FALSE(got.empty()) << what;
    size_t bad = 0, level = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (sameValue(got[i], value)) {
            ++level;
            continue;
        }
        if (zeroOutside && got[i] == T{}) continue;
        if (bad++ < 3) ADD_FAILURE() << what << ": element " << i << " is " << valueText(got[i]);
    }
    EXPECT_EQ(0u, bad) << what << ": " << bad << " of " << got.size() << " elements moved";
    EXPECT_GT(level, 0u) << what;
}

// A constant w x h image of value through every resampling call.
template <typename T>
void expectConstantStays(T value, dim_t w, dim_t h) {
    const std::string type = std::string(typeid(T).name()) + " of " + valueText(value);
    Handle in = hostArray(std::vector<T>(size_t(w * h), value), {w, h});
    // Scales down, up, past the row forms' vectors, and halvings along the
    // rows with any step down the columns (fixed cells, fractional rows).
    const std::pair<dim_t, dim_t> sizes[] = {
        {std::lround(0.37 * w), std::lround(0.37 * h)},
        {std::lround(1.7 * w), std::lround(1.7 * h)},
        {3 * w, 3 * h},
        {w / 2, std::lround(0.41 * h)},
        {w, 3 * h},
    };
    for (const auto &size : sizes) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, size.first, size.second, QL_INTERP_BILINEAR))
            << lastError();
        expectLevel(out, value, false,
                    type + ", resize to " + std::to_string(size.first) + " x " +
                        std::to_string(size.second));
    }
    for (const float theta : {0.3f, -1.1f, 2.5f}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, theta, true, QL_INTERP_BILINEAR))
            << lastError();
        expectLevel(out, value, true, type + ", rotate by " + std::to_string(theta));
    }
    const std::vector<float> affine = {0.8f, -0.6f, 1.3f, 0.6f, 0.8f, -0.7f};
    const std::vector<float> perspective = {0.9f, 0.1f, 0.3f, -0.2f, 1.1f, 0.7f, 0.001f, 0.002f, 1};
    for (const bool persp : {false, true}) {
        const std::vector<float> &m = persp ? perspective : affine;
        Handle tf = hostArray<float>(m, {3, persp ? 3 : 2});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_transform(out.out(), in, tf, 0, 0, QL_INTERP_BILINEAR, true))
            << lastError();
        expectLevel(out, value, true, type + (persp ? ", perspective" : ", affine"));
    }
    Handle scaled, moved;
    ASSERT_EQ(QL_SUCCESS, ql_scale(scaled.out(), in, 1.7f, 0.6f, 0, 0, QL_INTERP_BILINEAR));
    expectLevel(scaled, value, true, type + ", scale");
    ASSERT_EQ(QL_SUCCESS, ql_translate(moved.out(), in, 0.3f, -0.7f, 0, 0, QL_INTERP_BILINEAR));
    expectLevel(moved, value, true, type + ", translate");
}

TEST(ResampleLevels, ConstantImagesStayConstant) {
    // The smallest case: a 2 x 2 u8 image of 255 to 2 x 6.
    Handle tiny = hostArray(std::vector<unsigned char>(4, 255), {2, 2}), out;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), tiny, 2, 6, QL_INTERP_BILINEAR));
    expectLevel<unsigned char>(out, 255, false, "2 x 2 of 255 to 2 x 6");
    expectConstantStays<unsigned char>(255, 64, 48);
    expectConstantStays<unsigned char>(100, 37, 23);
    expectConstantStays<short>(-7, 40, 30);
    expectConstantStays<unsigned short>(65535, 33, 20);
    expectConstantStays<int>(1000003, 40, 17);
    expectConstantStays<float>(100.3f, 64, 48);
    expectConstantStays<float>(-0.7f, 37, 29);
    expectConstantStays<double>(0.1, 40, 30);
    // Infinities (a weight of 0 times one is not a number) and -0 (a sum
    // begun at +0 gives +0).
    const float inf = std::numeric_limits<float>::infinity();
    expectConstantStays<float>(inf, 37, 29);
    expectConstantStays<float>(-inf, 64, 48);
    expectConstantStays<double>(-std::numeric_limits<double>::infinity(), 40, 30);
    expectConstantStays<float>(-0.0f, 64, 48);
    expectConstantStays<double>(-0.0, 37, 29);
    // Integers that single precision does not hold.
    expectConstantStays<int>(16777217, 40, 17);
    expectConstantStays<unsigned>(4294967295u, 33, 20);
    expectConstantStays<long long>((1LL << 53) + 1, 40, 17);
    expectConstantStays<unsigned long long>((1ULL << 53) + 1, 37, 23);
}

// Complex images too, compared part by part: weights that sum to 1 only up
// to rounding would take 1.5 - 2i to 1.49999998 - 1.99999997i, an
// infinite part times a weight of 0 to NaN, and a sum begun at +0 -0 to +0.
TEST(ResampleLevels, ComplexConstantImagesStayConstant) {
    const float inf = std::numeric_limits<float>::infinity();
    const double dinf = std::numeric_limits<double>::infinity();
    expectConstantStays<CDouble>({1.5, -2}, 40, 30);
    expectConstantStays<CDouble>({dinf, 0}, 37, 29);
    expectConstantStays<CDouble>({-0.0, -0.0}, 64, 48);
    expectConstantStays<CFloat>({1.5f, -2}, 64, 48);
    expectConstantStays<CFloat>({-inf, 0.25f}, 37, 29);
    expectConstantStays<CFloat>({0.0f, -0.0f}, 40, 30);
}

// An image of ones whose pixel (x, y) is infinite where x and y are both
// odd: (fill, 0) for complex.
template <typename T>
std::vector<T> onesWithInfinities(dim_t w, dim_t h) {
    std::vector<T> pixels(size_t(w * h));
    for (dim_t y = 0; y < h; y++)
        for (dim_t x = 0; x < w; x++) {
            const double v = x % 2 && y % 2 ? std::numeric_limits<double>::infinity() : 1.0;
            if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>)
                pixels[size_t(x + y * w)] = T{decltype(T{}.re)(v), 0};
            else
                pixels[size_t(x + y * w)] = T(v);
        }
    return pixels;
}

// A pixel of weight 0 takes no part in a blend: every resampling call whose
// positions fall on whole pixels gives the image itself, infinite pixels
// included, where 0 times an infinite neighbour would give NaN; a halving
// along dimension 0 (of an even w) that reads the even columns only gives
// ones.
template <typename T>
void expectWholePixelsRead(dim_t w, dim_t h) {
    const std::vector<T> pixels = onesWithInfinities<T>(w, h);
    Handle in = hostArray(pixels, {w, h});
    const std::string type = typeid(T).name();
    const auto expectImage = [&](ql_array out, const std::string &what) {
        const std::vector<T> got = readBack<T>(out);
        ASSERT_EQ(pixels.size(), got.size()) << what;
        size_t bad = 0;
        for (size_t i = 0; i < got.size(); i++)
            if (!sameValue(pixels[i], got[i]) && bad++ < 3)
                ADD_FAILURE() << type << ", " << what << ": element " << i << " is "
                              << valueText(got[i]);
        EXPECT_EQ(0u, bad) << type << ", " << what;
    };
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, w, h, QL_INTERP_BILINEAR)) << lastError();
    expectImage(out, "resize to its own extents");
    ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, 0.0f, true, QL_INTERP_BILINEAR));
    expectImage(out, "rotate by 0");
    ASSERT_EQ(QL_SUCCESS, ql_translate(out.out(), in, 0, 0, 0, 0, QL_INTERP_BILINEAR));
    expectImage(out, "translate by 0");
    ASSERT_EQ(QL_SUCCESS, ql_scale(out.out(), in, 1, 1, 0, 0, QL_INTERP_BILINEAR));
    expectImage(out, "scale by 1");
    ASSERT_EQ(QL_SUCCESS, ql_skew(out.out(), in, 0, 0, 0, 0, QL_INTERP_BILINEAR, false));
    expectImage(out, "skew by 0");
    const std::vector<float> identity = {1, 0, 0, 0, 1, 0}, flat = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const bool persp : {false, true}) {
        Handle tf = hostArray<float>(persp ? flat : identity, {3, persp ? 3 : 2});
        ASSERT_EQ(QL_SUCCESS, ql_transform(out.out(), in, tf, 0, 0, QL_INTERP_BILINEAR, true));
        expectImage(out, persp ? "perspective identity" : "affine identity");
    }
    if (w % 2) return;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, w / 2, h, QL_INTERP_BILINEAR));
    T one{};
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>)
        one.re = 1;
    else
        one = T(1);
    expectLevel(out, one, false, type + ", halving along dimension 0");
}

TEST(ResampleLevels, PixelsOfWeightZeroTakeNoPart) {
    // The case of image.h: a 3 x 3 image of ones with an infinite centre,
    // translated by half a pixel along dimension 0, reads (0.5, 0) at (0, 0):
    // pixels (0, 0) and (1, 0) half and half, the row below at weight 0.
    std::vector<float> small(9, 1.0f);
    small[4] = std::numeric_limits<float>::infinity();
    Handle in = hostArray(small, {3, 3}), out;
    ASSERT_EQ(QL_SUCCESS, ql_translate(out.out(), in, 0.5f, 0, 3, 3, QL_INTERP_BILINEAR));
    EXPECT_EQ(1.0f, readBack<float>(out)[0]);
    // Resized to 5 x 5, (0, 0) reads pixel (0, 0) alone.
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, 5, 5, QL_INTERP_BILINEAR));
    EXPECT_EQ(1.0f, readBack<float>(out)[0]);
    // Rows long enough for the row forms' eight pixels at a time.
    expectWholePixelsRead<float>(64, 48);
    expectWholePixelsRead<float>(37, 29);
    expectWholePixelsRead<double>(40, 30);
    expectWholePixelsRead<CFloat>(64, 48);
    expectWholePixelsRead<CDouble>(37, 29);
}

// Resize leaves a pixel of weight 0 out of the blend and out of the range
// that keeps it. A 3 x 3 image of 1 .. 9 with an infinite centre, resized
// to 5 x 5: the border reads no more than the border pixels (0 times the
// centre would be NaN), the inside takes the centre.
TEST(ResampleLevels, ResizeLeavesPixelsOfWeightZeroOut) {
    const float inf = std::numeric_limits<float>::infinity();
    Handle in = hostArray(std::vector<float>{1, 2, 3, 4, inf, 6, 7, 8, 9}, {3, 3}), out;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, 5, 5, QL_INTERP_BILINEAR)) << lastError();
    const std::vector<float> want = {1,    1.6f, 2.2f, 2.8f, 3,    2.8f, inf,  inf, inf,
                                     4.8f, 4.6f, inf,  inf,  inf,  6.6f, 6.4f, inf, inf,
                                     inf,  8.4f, 7,    7.6f, 8.2f, 8.8f, 9};
    const std::vector<float> got = readBack<float>(out);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_FLOAT_EQ(want[i], got[i]) << "(" << i % 5 << ", " << i / 5 << ")";
}

// Integer images of 255 with every third pixel 0, resized to extents at
// which no blend of a 0 at a weight other than 0 comes to 254: a blend whose
// pixels of weight other than 0 are all 255 gives 255, never 254, which it
// would where a 0 of weight 0 widened the range that keeps the blend (the
// weights sum to 1 only up to rounding).
template <typename T>
void expectNoLevelBelowFull(dim_t n, dim_t to) {
    const std::string what =
        std::string(typeid(T).name()) + ", " + std::to_string(n) + " to " + std::to_string(to);
    std::vector<T> pixels(size_t(n * n));
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = i % 3 ? T(255) : T(0);
    Handle in = hostArray(pixels, {n, n}), out;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, to, to, QL_INTERP_BILINEAR)) << lastError();
    const std::vector<T> got = readBack<T>(out);
    size_t full = 0;
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_NE(T(254), got[i]) << what << " at (" << i % size_t(to) << ", " << i / size_t(to)
                                  << ")";
        full += got[i] == T(255);
    }
    EXPECT_GT(full, 0u) << what;
}

TEST(ResampleLevels, ResizeRangeTakesNoPixelOfWeightZero) {
    for (const auto &extents : {std::pair<dim_t, dim_t>{7, 15}, {7, 21}, {5, 15}}) {
        expectNoLevelBelowFull<unsigned char>(extents.first, extents.second);
        expectNoLevelBelowFull<unsigned short>(extents.first, extents.second);
    }
}

// Integer blends of samples beyond single precision stay within the samples
// they blend, in the element type: an image of two such values (and zeros
// outside, for the rotation) gives no other.
TEST(ResampleLevels, WideIntegerBlendsStayWithinTheirSamples) {
    const unsigned lo = 581813064u, hi = 4009227331u;
    std::vector<unsigned> pixels(64 * 48);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i * 7919 % 13) < 6 ? lo : hi;
    Handle in = hostArray(pixels, {64, 48});
    const auto expectWithin = [&](ql_array out, bool zeroOutside, const std::string &what) {
        size_t bad = 0;
        for (unsigned v : readBack<unsigned>(out))
            if (!(v >= lo && v <= hi) && !(zeroOutside && v == 0) && bad++ < 3)
                ADD_FAILURE() << what << ": " << v;
        EXPECT_EQ(0u, bad) << what;
    };
    for (const auto &size : {std::pair<dim_t, dim_t>{24, 18}, {109, 82}, {32, 20}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_resize(out.out(), in, size.first, size.second, QL_INTERP_BILINEAR));
        expectWithin(out, false, "resize to " + std::to_string(size.first));
    }
    for (const float theta : {0.0f, 0.3f}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, theta, true, QL_INTERP_BILINEAR));
        expectWithin(out, true, "rotate by " + std::to_string(theta));
    }
    Handle moved;
    ASSERT_EQ(QL_SUCCESS, ql_translate(moved.out(), in, 0.3f, -0.7f, 0, 0, QL_INTERP_BILINEAR));
    expectWithin(moved, true, "translate");
}

// The values of u32 blends beyond the signed 32-bit range, exactly: a 2 x 2
// image of 3e9 and 4e9 resized to 3 x 3 (thirds), and translated by half a
// pixel along dimension 0 (halves), each the single-precision blend
// truncated.
TEST(ResampleLevels, WideUnsignedBlendsKeepTheirValues) {
    Handle in = hostArray(std::vector<unsigned>{3000000000u, 4000000000u, 4000000000u, 3000000000u},
                          {2, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, 3, 3, QL_INTERP_BILINEAR));
    EXPECT_EQ(
        (std::vector<unsigned>{3000000000u, 3666666752u, 4000000000u, 3666666752u, 3444444160u,
                               3333333248u, 4000000000u, 3333333248u, 3000000000u}),
        readBack<unsigned>(out));
    ASSERT_EQ(QL_SUCCESS, ql_translate(out.out(), in, 0.5f, 0, 0, 0, QL_INTERP_BILINEAR));
    EXPECT_EQ((std::vector<unsigned>{3500000000u, 4000000000u, 3500000000u, 3000000000u}),
              readBack<unsigned>(out));
}

// A NaN pixel makes every blend that takes it NaN, beside pixels that are
// all equal too (the range of a blend passes over a NaN; the blend must
// not), through resize, rotate and translate.
TEST(ResampleLevels, BlendsOfANaNPixelAreNaN) {
    const dim_t w = 37, h = 29;
    std::vector<float> pixels(size_t(w * h), 5.0f);
    pixels[size_t(10 + 10 * w)] = std::numeric_limits<float>::quiet_NaN();
    pixels.back() = std::numeric_limits<float>::quiet_NaN();  // at the last cells
    Handle in = hostArray(pixels, {w, h});
    const auto expectSomeNaN = [](ql_array out, const std::string &what) {
        size_t nans = 0;
        for (float v : readBack<float>(out)) nans += std::isnan(v);
        EXPECT_GT(nans, 1u) << what;
    };
    for (const auto &size : {std::pair<dim_t, dim_t>{111, 87}, {64, 48}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_resize(out.out(), in, size.first, size.second, QL_INTERP_BILINEAR));
        expectSomeNaN(out, "resize to " + std::to_string(size.first));
    }
    // To 18 x 29 the rows are read whole, each at weight 1 (its neighbour at
    // weight 0 takes no part), and columns 10 and 11 by output column 5
    // alone: the one NaN is at (5, 10).
    Handle narrow;
    ASSERT_EQ(QL_SUCCESS, ql_resize(narrow.out(), in, 18, 29, QL_INTERP_BILINEAR));
    const std::vector<float> got = readBack<float>(narrow);
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(i == 5 + 10 * 18, std::isnan(got[i])) << "resize to 18 x 29 at " << i;
    Handle turned, moved;
    ASSERT_EQ(QL_SUCCESS, ql_rotate(turned.out(), in, 0.3f, false, QL_INTERP_BILINEAR));
    expectSomeNaN(turned, "rotate");
    ASSERT_EQ(QL_SUCCESS, ql_translate(moved.out(), in, 0.3f, 0.6f, 0, 0, QL_INTERP_BILINEAR));
    expectSomeNaN(moved, "translate");
}

// A blend at the edge, where pixels beyond the image are left out, is kept
// within the pixels it takes alone: an image of 255 whose first pixel is 0
// gives 255 wherever a translation or a scaling reads away from that pixel
// (a pixel left out reads the image's first element, which must take no
// part). The scalings give every column and row a fraction of its own.
TEST(ResampleLevels, PixelsLeftOutTakeNoPartInTheRange) {
    const dim_t w = 41, h = 33;
    std::vector<unsigned char> pixels(size_t(w * h), 255);
    pixels[0] = 0;
    Handle in = hostArray(pixels, {w, h});
    // Output pixels (x, y) with x < near0 and y < near1 read cells that may
    // hold the first pixel.
    const auto expectLevels = [&](ql_array out, float near0, float near1, const std::string &what) {
        const std::vector<dim_t> d = dimsOf(out);
        const std::vector<unsigned char> got = readBack<unsigned char>(out);
        size_t bad = 0;
        for (dim_t y = 0; y < d[1]; y++)
            for (dim_t x = 0; x < d[0]; x++) {
                const unsigned v = got[size_t(x + y * d[0])];
                if (float(x) < near0 && float(y) < near1) continue;
                if (v != 255 && v != 0 && bad++ < 3)
                    ADD_FAILURE() << what << ": (" << x << ", " << y << ") is " << v;
            }
        EXPECT_EQ(0u, bad) << what;
    };
    // Shifts back, so that the last row and column read cells whose far
    // pixels lie beyond the image.
    for (const auto &shift : {std::pair<float, float>{-0.3f, -0.7f},
                              {-0.55f, -0.15f},
                              {-0.9f, -0.45f},
                              {-0.17f, -0.83f}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_translate(out.out(), in, shift.first, shift.second, 0, 0, QL_INTERP_BILINEAR));
        expectLevels(out, 2, 2, "translate by " + std::to_string(shift.first));
    }
    for (const auto &scale :
         {std::pair<float, float>{1.37f, 1.61f}, {2.9f, 1.13f}, {1.07f, 3.3f}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_scale(out.out(), in, scale.first, scale.second, 0, 0, QL_INTERP_BILINEAR));
        expectLevels(out, 2 * scale.first + 1, 2 * scale.second + 1,
                     "scale by " + std::to_string(scale.first));
    }
}

// Integer blends convert toward zero: a blend of 0 and -1 of -0.5 gives 0
// (not -1, as a floor would), one of 0 and 1 of 0.5 gives 0, through resize
// and a translation (the transforms' kernel).
TEST(ResampleLevels, IntegerBlendsConvertTowardZero) {
    // A row of (0, v) to four pixels reads positions 0, 0.5, 1 and 1.5: v / 2
    // at the second, v at the last two (the last pixel repeated).
    Handle s = hostArray(std::vector<short>{0, -1}, {2, 1}), r;
    ASSERT_EQ(QL_SUCCESS, ql_resize(r.out(), s, 4, 1, QL_INTERP_BILINEAR));
    EXPECT_EQ((std::vector<short>{0, 0, -1, -1}), readBack<short>(r));
    Handle u = hostArray(std::vector<unsigned char>{0, 1}, {2, 1});
    ASSERT_EQ(QL_SUCCESS, ql_resize(r.out(), u, 4, 1, QL_INTERP_BILINEAR));
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 1, 1}), readBack<unsigned char>(r));
    Handle i = hostArray(std::vector<int>{0, -3}, {2, 1});
    ASSERT_EQ(QL_SUCCESS, ql_resize(r.out(), i, 4, 1, QL_INTERP_BILINEAR));
    EXPECT_EQ((std::vector<int>{0, -1, -3, -3}), readBack<int>(r));
    // Translated by half a pixel along dimension 0: pixel 0 reads 0 and -1
    // half and half, pixel 1 the last pixel alone.
    Handle rows = hostArray(std::vector<short>{0, -1, 0, -1}, {2, 2}), t;
    ASSERT_EQ(QL_SUCCESS, ql_translate(t.out(), rows, 0.5f, 0, 0, 0, QL_INTERP_BILINEAR));
    EXPECT_EQ((std::vector<short>{0, -1, 0, -1}), readBack<short>(t));
}

}  // namespace
