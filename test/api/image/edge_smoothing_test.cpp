// The bilateral and mean-shift filters in both libraries against direct host
// loops: every accepted type, windows narrower and wider than a block,
// grey and colour images, batches, borders of small images, views and
// pending inputs, uniform images, and the errors of the argument checks.
#include "smoothing_util.hpp"

#include "../cpp_test_util.hpp"

#include <ql/image.h>
#include <ql/image.hpp>

#include <limits>
#include <string>

namespace {

using namespace smoothtest;

template <typename T>
class BilateralTyped : public ::testing::Test {};
using BilateralTypes =
    ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, short, unsigned short>;
TYPED_TEST_SUITE(BilateralTyped, BilateralTypes);

template <typename T>
void checkBilateral(const Dims &d, float sigmaSpace, float sigmaColor, int seed) {
    using B = Backend<T>;
    using Out = std::conditional_t<std::is_same_v<T, double>, double, float>;
    const std::vector<T> values = imageValues<T>(count(d), seed);
    Handle in = imageOf(values, d);
    const std::vector<Out> want = hostBilateral<Out>(asBackend(values), d, sigmaSpace, sigmaColor);
    for (const bool isColor : {false, true}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_bilateral(out.out(), in, sigmaSpace, sigmaColor, isColor))
            << lastError();
        ql_dtype type = c32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        EXPECT_EQ((std::is_same_v<T, double> ? f64 : f32), type);
        EXPECT_EQ((std::vector<dim_t>{d[0], d[1], d[2], d[3]}), dimsOf(out));
        expectClose(want, readBack<Out>(out), 2e-5,
                    "bilateral s=" + std::to_string(sigmaSpace) +
                        " c=" + std::to_string(sigmaColor) + (isColor ? " colour" : " grey"));
    }
    static_cast<void>(sizeof(B));
}

TYPED_TEST(BilateralTyped, MatchesTheHostLoop) {
    // Radii 1, 3, 7 (the widest window narrower than a block), 8 and 9.
    for (const float s : {0.5f, 2.0f, 5.3f, 5.4f, 6.0f})
        checkBilateral<TypeParam>({21, 18, 2, 1}, s, 20.0f, int(s * 10));
    // Batches along dims 2 and 3; images smaller than a block and than the
    // window, whose borders repeat the edge pixels; planes of one pixel.
    checkBilateral<TypeParam>({20, 17, 3, 2}, 1.0f, 8.0f, 1);
    checkBilateral<TypeParam>({3, 17, 1, 1}, 3.0f, 50.0f, 2);
    checkBilateral<TypeParam>({1, 1, 2, 1}, 2.0f, 5.0f, 3);
}

template <typename T>
class MeanShiftTyped : public ::testing::Test {};
using MeanShiftTypes = ::testing::Types<float, double, Bool8, int, unsigned, unsigned char,
                                        long long, unsigned long long, short, unsigned short>;
TYPED_TEST_SUITE(MeanShiftTyped, MeanShiftTypes);

template <typename T>
void checkMeanShift(const Dims &d, float sSigma, float cSigma, unsigned iter, bool color,
                    int seed) {
    const std::vector<T> values = imageValues<T>(count(d), seed);
    Handle in = imageOf(values, d);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), in, sSigma, cSigma, iter, color)) << lastError();
    ql_dtype type = c32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(dtypeOf<T>(), type);
    expectClose(hostMeanShift(asBackend(values), d, sSigma, cSigma, iter, color),
                asBackend(readBack<T>(out)), 1e-6,
                "mean shift s=" + std::to_string(sSigma) + " c=" + std::to_string(cSigma) +
                    " iter=" + std::to_string(iter) + (color ? " colour" : " grey"));
}

TYPED_TEST(MeanShiftTyped, MatchesTheHostLoop) {
    struct Case {
        Dims d;
        float s, c;
        unsigned iter;
        bool color;
    };
    const std::vector<Case> cases = {
        {{19, 17, 2, 1}, 0.0f, 0.0f, 1, false},    // radius 1, equal colours only
        {{19, 17, 2, 1}, 2.0f, 30.0f, 1, false},   // radius 3, one step
        {{19, 17, 2, 1}, 3.5f, 30.0f, 6, false},   // radius 5, several steps
        {{21, 18, 1, 2}, 20.0f, 12.0f, 3, false},  // radius capped at 17
        {{18, 16, 3, 2}, 2.0f, 40.0f, 4, true},    // two colour images
        {{5, 3, 3, 1}, 1.0f, 1e6f, 2, true},       // smaller than the window
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        checkMeanShift<TypeParam>(k.d, k.s, k.c, k.iter, k.color, int(i));
    }
}

TEST(Smoothing, UniformImagesStayAsTheyAre) {
    // A window of n equal values has the mean n v / n = v exactly; at radius
    // 5 (121 pixels) n v times the rounded 1 / n is just below v.
    for (const float s : {2.0f, 3.5f, 11.5f, 40.0f}) {
        for (const bool color : {false, true}) {
            Handle ones = hostArray(std::vector<unsigned char>(20 * 18 * 3, 1), {20, 18, 3});
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), ones, s, 1.0f, 5, color));
            EXPECT_EQ(std::vector<unsigned char>(20 * 18 * 3, 1), readBack<unsigned char>(out))
                << s << " " << color;
        }
    }
    Handle sevens = hostArray(std::vector<float>(17 * 19, 7.25f), {17, 19});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), sevens, 3.5f, 0.0f, 3, false));
    EXPECT_EQ(std::vector<float>(17 * 19, 7.25f), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_bilateral(out.out(), sevens, 6.0f, 0.5f, false));
    expectClose(std::vector<float>(17 * 19, 7.25f), readBack<float>(out), 1e-6, "bilateral");
}

TEST(Smoothing, NaNPixelsStayAndAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> img(25, 3.0f);
    img[12] = nan;
    Handle in = hostArray(img, {5, 5});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), in, 1.0f, 2.0f, 3, false));
    const std::vector<float> got = readBack<float>(out);
    for (size_t i = 0; i < got.size(); ++i) {
        if (i == 12)
            EXPECT_TRUE(std::isnan(got[i]));
        else
            EXPECT_EQ(3.0f, got[i]) << i;
    }
}

// The mean shift's stop test holds the window offsets as well as the
// colour's move (image.h): the centre of this 3 x 3 image (radius 1, the
// whole image its window) first takes the colours 1.2 and 2 of its left two
// columns but not the 0.5 below them, moving from 2 to 1.68 (d 0.1024); the
// offsets of those colours sum to -2 along dimension 0 (rounded mean 0), so
// it walks on, now near enough to 0.5 to take it, to 8.9 / 6 = 1.48333,
// where it stays. A stop at the first small move would leave 1.68.
TEST(Smoothing, MeanShiftWalksOnWhileItsColoursLieToOneSide) {
    const std::vector<float> img = {1.2f, 2.0f, 10.0f, 1.2f, 2.0f, 10.0f, 0.5f, 2.0f, 10.0f};
    Handle in = hostArray(img, {3, 3}), out;
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), in, 0.0f, std::sqrt(1.5f), 5, false))
        << lastError();
    const float centre = readBack<float>(out)[4];
    EXPECT_NEAR(8.9f / 6.0f, centre, 1e-6f);
    EXPECT_NEAR(hostMeanShift(img, Dims{3, 3, 1, 1}, 0.0f, std::sqrt(1.5f), 5, false)[4], centre,
                1e-6f);
}

// The mean shift runs at most 100 iterations whatever it is asked for: its
// stop test seldom holds, so the largest count ran 2^32 iterations a pixel.
// Infinities, NaN and a colour distance that takes every value included.
TEST(Smoothing, MeanShiftIterationsAreBounded) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> img = imageValues<float>(6 * 5 * 3, 11);
    img[3] = inf;
    img[17] = -inf;
    img[40] = nan;
    img[52] = 3e38f;
    Handle in = hostArray(img, {6, 5, 3});
    for (const float c : {inf, 1e30f, 40.0f}) {
        for (const bool color : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c << (color ? " colour" : " grey"));
            Handle most, capped;
            ASSERT_EQ(QL_SUCCESS, ql_mean_shift(most.out(), in, 2.0f, c, ~0u, color));
            ASSERT_EQ(QL_SUCCESS, ql_mean_shift(capped.out(), in, 2.0f, c, 100, color));
            const std::vector<float> got = readBack<float>(most), want = readBack<float>(capped);
            ASSERT_EQ(want.size(), got.size());
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i]))) << i;
        }
    }
}

TEST(Smoothing, ViewsAndPendingInputs) {
    // A view with a step along dim 0 and an offset, and the three middle
    // planes of a four-plane colour image (its dim 2 stride is a plane).
    const Dims whole{40, 30, 4, 1};
    const std::vector<float> values = imageValues<float>(count(whole), 7);
    Handle all = imageOf(values, whole);
    Handle view = viewOf<float>(all, {{1, 38, 3}, {2, 29, 1}, {1, 3, 1}});
    std::vector<float> dense;
    for (dim_t k = 1; k <= 3; ++k)
        for (dim_t j = 2; j <= 29; ++j)
            for (dim_t i = 1; i <= 38; i += 3)
                dense.push_back(values[size_t(i + j * 40 + k * 1200)]);
    const Dims d{13, 28, 3, 1};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_bilateral(out.out(), view, 2.0f, 10.0f, true));
    expectClose(hostBilateral<float>(dense, d, 2.0f, 10.0f), readBack<float>(out), 2e-5,
                "bilateral view");
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), view, 2.0f, 15.0f, 3, true));
    expectClose(hostMeanShift(dense, d, 2.0f, 15.0f, 3, true), readBack<float>(out), 1e-6,
                "mean shift colour view");
    EXPECT_EQ((std::vector<dim_t>{13, 28, 3, 1}), dimsOf(out));
    Handle pending = pendingConstant<float>({17, 9}, 3.0f);
    ASSERT_EQ(QL_SUCCESS, ql_bilateral(out.out(), pending, 1.0f, 1.0f, false));
    expectClose(std::vector<float>(17 * 9, 3.0f), readBack<float>(out), 1e-6, "pending");
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), pending, 1.0f, 1.0f, 2, false));
    EXPECT_EQ(std::vector<float>(17 * 9, 3.0f), readBack<float>(out));
}

TEST(Smoothing, Errors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle img = hostArray(std::vector<float>(100, 1.f), {10, 10});
    Handle dbl = hostArray(std::vector<double>(100, 1.0), {10, 10});
    Handle rgb = hostArray(std::vector<float>(300, 1.f), {10, 10, 3});
    Handle column = hostArray(std::vector<float>(1000, 1.f), {1000, 1});
    Handle empty;
    const dim_t none[1] = {0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, none, f32));
    Handle cplx = hostArray(std::vector<CFloat>(100), {10, 10});
    Handle cdbl = hostArray(std::vector<CDouble>(100), {10, 10});
    Handle s64img = hostArray(std::vector<long long>(100), {10, 10});
    struct Case {
        bool meanShift;
        ql_array in;
        float s, c;
        unsigned iter;
        bool color;
        ql_err code;
        std::string text;
    };
    const std::vector<Case> cases = {
        // Zero, negative and NaN sigmas give NaN everywhere: refused.
        {false, img, 0.0f, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(sigma_space>0)"},
        {false, img, -1.0f, 1.0f, 0, true, QL_ERR_INVALID_ARGUMENT, "(sigma_space>0)"},
        {false, img, nan, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(sigma_space>0)"},
        {false, img, 1.0f, 0.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(sigma_color>0)"},
        {false, img, 1.0f, -2.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(sigma_color>0)"},
        {false, nullptr, 0.0f, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(sigma_space>0)"},
        // Windows beyond a block's shared memory: radius 35 in f32, 24 in
        // f64, and an infinite sigma.
        {false, img, 23.34f, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "window_fits"},
        {false, dbl, 16.0f, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "window_fits"},
        {false, img, std::numeric_limits<float>::infinity(), 1.0f, 0, false,
         QL_ERR_INVALID_ARGUMENT, "window_fits"},
        {false, column, 1.0f, 1.0f, 0, false, QL_ERR_INVALID_SIZE, "(dims.ndims()>=2)"},
        {false, empty, 1.0f, 1.0f, 0, false, QL_ERR_INVALID_SIZE, "(dims.ndims()>=2)"},
        {false, cplx, 1.0f, 1.0f, 0, false, QL_ERR_UNSUPPORTED_TYPE, ""},
        {false, s64img, 1.0f, 1.0f, 0, true, QL_ERR_UNSUPPORTED_TYPE, ""},
        {true, img, -1.0f, 1.0f, 1, false, QL_ERR_INVALID_ARGUMENT, "(s_sigma>=0)"},
        {true, img, nan, 1.0f, 1, false, QL_ERR_INVALID_ARGUMENT, "(s_sigma>=0)"},
        {true, img, 1.0f, -0.5f, 1, false, QL_ERR_INVALID_ARGUMENT, "(c_sigma>=0)"},
        {true, img, 1.0f, nan, 1, true, QL_ERR_INVALID_ARGUMENT, "(c_sigma>=0)"},
        {true, img, 1.0f, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(iter>0)"},
        // The scalar checks come before the input is looked at.
        {true, nullptr, 1.0f, 1.0f, 0, false, QL_ERR_INVALID_ARGUMENT, "(iter>0)"},
        {true, column, 1.0f, 1.0f, 1, false, QL_ERR_INVALID_SIZE, "(dims.ndims()>=2)"},
        {true, empty, 1.0f, 1.0f, 1, true, QL_ERR_INVALID_SIZE, "(dims.ndims()>=2)"},
        {true, img, 1.0f, 1.0f, 1, true, QL_ERR_INVALID_SIZE, "(dims[2]==3)"},
        {true, cplx, 1.0f, 1.0f, 1, false, QL_ERR_UNSUPPORTED_TYPE, ""},
        {true, cdbl, 1.0f, 1.0f, 1, false, QL_ERR_UNSUPPORTED_TYPE, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        ql_array out = reinterpret_cast<ql_array>(0x1);
        const ql_err code = k.meanShift ? ql_mean_shift(&out, k.in, k.s, k.c, k.iter, k.color)
                                        : ql_bilateral(&out, k.in, k.s, k.c, k.color);
        EXPECT_EQ(k.code, code) << i;
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), out) << i;
        EXPECT_NE(std::string::npos, lastError().find(k.text)) << i << ": " << lastError();
    }
    // What passes: a 1 x n row, the widest windows, sigmas of zero for the
    // mean shift, a grey mean shift of one plane, the colour mean shift of
    // three.
    Handle row = hostArray(std::vector<float>(10, 1.f), {1, 10});
    Handle out;
    EXPECT_EQ(QL_SUCCESS, ql_bilateral(out.out(), row, 1.0f, 1.0f, false));
    EXPECT_EQ(QL_SUCCESS, ql_bilateral(out.out(), img, 23.3f, 1.0f, false)) << lastError();
    EXPECT_EQ(QL_SUCCESS, ql_bilateral(out.out(), dbl, 15.9f, 1.0f, true)) << lastError();
    EXPECT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), img, 0.0f, 0.0f, 1, false));
    EXPECT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), rgb, 30.0f, 2.0f, 2, true));
    EXPECT_EQ(QL_SUCCESS, ql_mean_shift(out.out(), row, 1.0f, 1.0f, 1, false));
}

TEST(Smoothing, ClassInterface) {
    const std::vector<float> v = imageValues<float>(12 * 9, 4);
    const ql::array img(12, 9, v.data());
    Handle in = hostArray(v, {12, 9});
    Handle want;
    ASSERT_EQ(QL_SUCCESS, ql_bilateral(want.out(), in, 1.5f, 6.0f, false));
    EXPECT_EQ(readBack<float>(want), cpptest::values<float>(ql::bilateral(img, 1.5f, 6.0f)));
    ASSERT_EQ(QL_SUCCESS, ql_mean_shift(want.out(), in, 2.0f, 9.0f, 4, false));
    EXPECT_EQ(readBack<float>(want), cpptest::values<float>(ql::meanShift(img, 2.0f, 9.0f, 4)));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              cpptest::thrown([&] { ql::bilateral(img, 0.0f, 1.0f); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE,
              cpptest::thrown([&] { ql::meanShift(img, 1.0f, 1.0f, 1, true); }).err());
}

}  // namespace
