// The colour conversions of both libraries against host references: HSV and
// RGB (the sector and tie rules, round trips, batches, views), RGB and grey
// for every accepted type, Y'CbCr of the three standards, the one-step
// colour-space matrix, and the refusals of each entry point.
#include "../api_test_util.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace apitest;

// Draws in double from a fixed seed and rounds to T last, so a run can be repeated, and the same
// seed, count and range give float and double the same sequence up to rounding.
template <typename T>
std::vector<T> randomValues(size_t n, unsigned seed, double lo = 0, double hi = 1) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<T> v(n);
    for (T &x : v) x = T(dist(gen));
    return v;
}

// HSV of one RGB pixel, as a host program writes it.
std::array<double, 3> hostHsv(double r, double g, double b) {
    // d is the spread between the largest and smallest channel. It is zero exactly for greys,
    // which have no hue and would otherwise divide by zero below.
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double h = 0;
    // Blue is tested before green and green before red, so a tie for the maximum goes to the later
    // channel. Red at the maximum adds 6 before fmod to keep the hue non-negative: (1, 0, 0.5)
    // gives 6 - 0.5 = 5.5, and 5.5 / 6 = 11/12.
    if (d > 0) {
        if (mx == b)
            h = 4 + (r - g) / d;
        else if (mx == g)
            h = 2 + (b - r) / d;
        else
            h = std::fmod(6 + (g - b) / d, 6.0);
        // The sectors above count from 0 to 6; the library's hue runs from 0 to 1.
        h /= 6;
    }
    // Black has mx = 0, so its saturation is set to 0 instead of being computed as 0 / 0.
    return {h, mx == 0 ? 0 : d / mx, mx};
}

// The inverse of hostHsv, extended to hues outside 0 to 1. The hue is split into a sector i and a
// fraction f. Hue 1.25 gives h6 = 7.5, so i = 7 and f = 0.5, which is sector 1 with q = 0.5 at
// full saturation and value: the pixel (0.5, 1, 0).
std::array<double, 3> hostRgb(double h, double s, double v) {
    const double h6 = h * 6;
    // The cast truncates towards zero, so a hue between -1/6 and 0 still lands in sector 0, with a
    // negative f.
    const int i = int(h6);
    const double f = h6 - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // Negative sectors give black unless they are whole turns: hue -0.2 has i = -1 and is black,
    // while hue -1 has i = -6 and goes on as sector 0.
    if (i < 0 && i % 6 != 0) return {0, 0, 0};
    switch (((i % 6) + 6) % 6) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

// Pads extents with ones to rank 4, the form in which dimsOf reports them: {1, 1, 3} becomes {1,
// 1, 3, 1}.
std::vector<dim_t> four(std::vector<dim_t> dims) {
    dims.resize(4, 1);
    return dims;
}

// Runs one direction of the conversion and reads the result back, checking on the way that the
// shape is unchanged. The checks are EXPECT because ASSERT returns without a value and cannot be
// used in a function that returns one; a failed call is therefore reported and the read still
// attempted.
template <typename T>
std::vector<T> convertHsv(const std::vector<T> &in, std::vector<dim_t> dims, bool toRgb) {
    Handle a = hostArray(in, dims), out;
    EXPECT_EQ(QL_SUCCESS, toRgb ? ql_hsv2rgb(out.out(), a) : ql_rgb2hsv(out.out(), a));
    EXPECT_EQ(four(dims), dimsOf(out));
    return readBack<T>(out);
}

// (input pixel, expected pixel) of the rules both directions follow.
struct PixelCase {
    // Picks the direction, and with it the meaning of the triples: true takes hue, saturation,
    // value to red, green, blue, false the reverse.
    bool toRgb;
    std::array<double, 3> in, want;
};

// Hand-computed pixels for the places where formulas tend to differ: sector edges, hue 1 and
// beyond, negative hues, zero saturation, black, and two channels sharing the maximum. For example
// (0.75, 0.5, 1) has h6 = 4.5, so sector 4 returns t = 0.75, p = 0.5 and v = 1.
TEST(ColorHsv, SectorsTiesAndLimitsFollowTheRules) {
    const std::vector<PixelCase> cases = {
        {true, {0, 1, 1}, {1, 0, 0}},
        {true, {0.25, 1, 1}, {0.5, 1, 0}},
        {true, {0.5, 1, 1}, {0, 1, 1}},
        {true, {0.75, 0.5, 1}, {0.75, 0.5, 1}},
        {true, {1, 1, 1}, {1, 0, 0}},
        {true, {1.25, 1, 1}, {0.5, 1, 0}},
        {true, {-0.2, 1, 1}, {0, 0, 0}},
        {true, {-0.5, 1, 1}, {0, 0, 0}},
        {true, {0.3, 0, 0.4}, {0.4, 0.4, 0.4}},
        {false, {1, 0, 0}, {0, 1, 1}},
        {false, {0, 1, 0}, {1.0 / 3, 1, 1}},
        {false, {0, 0, 1}, {2.0 / 3, 1, 1}},
        {false, {1, 0, 0.5}, {11.0 / 12, 1, 1}},
        {false, {0.5, 0.5, 0.5}, {0, 0, 0.5}},
        {false, {0, 0, 0}, {0, 0, 0}},
        {false, {1, 1, 0}, {1.0 / 6, 1, 1}},
        {false, {0, 1, 1}, {0.5, 1, 1}},
    };
    // Both precisions run each case as a 1 x 1 x 3 image; the two tolerances follow the rounding
    // of float and of double.
    for (const PixelCase &c : cases) {
        const std::vector<float> in = {float(c.in[0]), float(c.in[1]), float(c.in[2])};
        const std::vector<double> ind = {c.in[0], c.in[1], c.in[2]};
        const std::vector<float> got = convertHsv(in, {1, 1, 3}, c.toRgb);
        const std::vector<double> gotd = convertHsv(ind, {1, 1, 3}, c.toRgb);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.want[k], got[k], 1e-6) << c.in[0] << " " << c.in[1] << " " << k;
            EXPECT_NEAR(c.want[k], gotd[k], 1e-14) << c.in[0] << " " << c.in[1] << " " << k;
        }
    }
}

// Checks three things per pixel: RGB to HSV against hostHsv, the round trip against the input, and
// HSV to RGB against hostRgb. The last is needed because errors in the two directions could cancel
// in a round trip.
TEST(ColorHsv, BatchesRoundTripAgainstTheHostReference) {
    // 19 x 17 pixels (a part tile on both axes), three planes, two images.
    const dim_t d0 = 19, d1 = 17, d3 = 2, plane = d0 * d1;
    const std::vector<dim_t> dims = {d0, d1, 3, d3};
    const std::vector<double> rgb = randomValues<double>(size_t(plane * 3 * d3), 7);
    // The float image is the double one rounded, so a single host reference serves both
    // precisions.
    const std::vector<float> rgbf(rgb.begin(), rgb.end());
    const std::vector<double> hsv = convertHsv(rgb, dims, false);
    const std::vector<float> hsvf = convertHsv(rgbf, dims, false);
    const std::vector<double> back = convertHsv(hsv, dims, true);
    const std::vector<float> backf = convertHsv(hsvf, dims, true);
    for (dim_t img = 0; img < d3; ++img) {
        for (dim_t p = 0; p < plane; ++p) {
            // Storage is planar: the channels of a pixel lie plane = 323 elements apart and the
            // images 969 apart. Pixel 5 of image 1 has red at 974, green at 1297 and blue at 1620.
            const dim_t base = img * plane * 3 + p;
            const auto want = hostHsv(rgb[base], rgb[base + plane], rgb[base + 2 * plane]);
            for (int k = 0; k < 3; ++k) {
                const dim_t at = base + k * plane;
                ASSERT_NEAR(want[k], hsv[at], 1e-12) << at;
                ASSERT_NEAR(want[k], hsvf[at], 2e-6) << at;
                ASSERT_NEAR(rgb[at], back[at], 1e-12) << at;
                ASSERT_NEAR(rgb[at], backf[at], 2e-6) << at;
            }
            // Feeds the host the library's own HSV, so this compares hsv2rgb on identical input
            // and leaves out the error of the first step.
            const auto rgbAgain = hostRgb(hsv[base], hsv[base + plane], hsv[base + 2 * plane]);
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(rgbAgain[k], back[base + k * plane], 1e-12);
        }
    }
}

// A conversion that ignored the offset or the column step of a view would read the wrong pixels
// here, although the shape of its result could still be right.
TEST(ColorHsv, ViewsAreReadThroughTheirStrides) {
    // Every second column of a 6 x 8 x 3 image, from row 1 on.
    const std::vector<float> all = randomValues<float>(6 * 8 * 3, 3);
    Handle whole = hostArray(all, {6, 8, 3});
    // Rows 1 to 5, columns 0, 2, 4 and 6, and all three planes, hence the 5 x 4 x 3 result
    // expected below.
    Handle view = viewOf<float>(whole, {{1, 5, 1}, {0, 7, 2}, {0, 2, 1}});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_rgb2hsv(out.out(), view));
    ASSERT_EQ((std::vector<dim_t>{5, 4, 3, 1}), dimsOf(out));
    const std::vector<float> got = readBack<float>(out);
    for (dim_t y = 0; y < 4; ++y)
        for (dim_t x = 0; x < 5; ++x) {
            // Maps a view position to the parent, whose columns have 6 rows: x = 2, y = 1 is row 3
            // of column 2, element 15. The parent's planes are 48 elements apart, while those of
            // the packed result are 20 apart.
            const dim_t src = (x + 1) + 6 * (2 * y);
            const auto want = hostHsv(all[src], all[src + 48], all[src + 96]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[k], got[x + 5 * y + 20 * k], 2e-6);
        }
}

// Planes 0 to 2 are converted and the planes after them (an alpha plane)
// come through as they were, in every image of a batch and from a view.
TEST(ColorHsv, PlanesAfterTheThirdPassThrough) {
    {
        // One red pixel with alpha 0.5, taken to HSV and back; the comparisons are exact because
        // these values need no rounding.
        Handle rgba = hostArray(std::vector<float>{1, 0, 0, 0.5f}, {1, 1, 4}), hsv, rgb;
        ASSERT_EQ(QL_SUCCESS, ql_rgb2hsv(hsv.out(), rgba)) << lastError();
        EXPECT_EQ((std::vector<float>{0, 1, 1, 0.5f}), readBack<float>(hsv));
        ASSERT_EQ(QL_SUCCESS, ql_hsv2rgb(rgb.out(), hsv)) << lastError();
        EXPECT_EQ((std::vector<float>{1, 0, 0, 0.5f}), readBack<float>(rgb));
    }
    // Five planes of two 3 x 2 images, read as every second row of 6 x 2.
    const dim_t d0 = 3, d1 = 2, planes = 5, images = 2, plane = d0 * d1;
    // The parent has twice the rows of the view, so its planes hold 2 * plane = 12 elements and
    // its images 60.
    const std::vector<double> all = randomValues<double>(size_t(2 * plane * planes * images), 7);
    Handle whole = hostArray(all, {2 * d0, d1, planes, images});
    // The step of 2 along dimension 0 selects rows 0, 2 and 4, so neighbouring view elements are
    // not adjacent in memory.
    Handle view = viewOf<double>(
        whole, {{0, 2 * d0 - 1, 2}, {0, d1 - 1, 1}, {0, planes - 1, 1}, {0, images - 1, 1}});
    // Values between 0 and 1 are valid as RGB and as HSV, so one view serves both directions.
    for (bool toRgb : {false, true}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, toRgb ? ql_hsv2rgb(out.out(), view) : ql_rgb2hsv(out.out(), view));
        ASSERT_EQ((std::vector<dim_t>{d0, d1, planes, images}), dimsOf(out));
        const std::vector<double> got = readBack<double>(out);
        for (dim_t img = 0; img < images; ++img)
            for (dim_t p = 0; p < plane; ++p) {
                // Source positions follow the parent's strides and result positions the packed
                // layout. Pixel 4 of image 1 is row 1, column 1 of the view: src = 2 + 6 + 60 = 68
                // and dst = 4 + 30 = 34.
                const dim_t src = 2 * (p % d0) + 2 * d0 * (p / d0) + img * 2 * plane * planes;
                const dim_t dst = p + img * plane * planes;
                // Reads channel k of the current pixel from the host copy of the parent, not
                // through the view under test.
                auto in = [&](dim_t k) { return all[size_t(src + k * 2 * plane)]; };
                const auto want =
                    toRgb ? hostRgb(in(0), in(1), in(2)) : hostHsv(in(0), in(1), in(2));
                for (dim_t k = 0; k < 3; ++k)
                    EXPECT_NEAR(want[k], got[size_t(dst + k * plane)], 1e-12) << toRgb << " " << p;
                // Compared exactly: planes that are only carried along may not pick up any
                // rounding.
                for (dim_t k = 3; k < planes; ++k)
                    EXPECT_EQ(in(k), got[size_t(dst + k * plane)]) << toRgb << " " << p << " " << k;
            }
    }
}

// Covers images without three planes along dimension 2, then integer types. The 4 x 4 x 1 x 4 case
// shows that extent along dimension 3 does not count as colour planes.
TEST(ColorHsv, RefusesOtherTypesAndPlaneCounts) {
    Handle out;
    for (auto dims :
         {std::vector<dim_t>{4, 4}, std::vector<dim_t>{4, 4, 1, 4}, std::vector<dim_t>{4, 4, 2}}) {
        dim_t n = 1;
        for (dim_t d : dims) n *= d;
        Handle a = hostArray(std::vector<float>(size_t(n), 0.5f), dims);
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_rgb2hsv(out.out(), a)) << dims.size();
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_hsv2rgb(out.out(), a)) << dims.size();
        // A refused call leaves the output handle empty, so the caller has nothing to release.
        EXPECT_EQ(nullptr, out.get());
    }
    // Twelve values shaped 2 x 2 x 3 meet the plane rule, so the type is the only ground left for
    // refusal.
    Handle i = hostArray(std::vector<int>(12, 1), {2, 2, 3});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_rgb2hsv(out.out(), i));
    Handle u = hostArray(std::vector<unsigned char>(12, 1), {2, 2, 3});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_hsv2rgb(out.out(), u));
}

// The grey image b B + (r R + g G) in float, as the library computes it.
template <typename T>
void expectGreyOf(ql_dtype type) {
    // A small batch with different extents along its dimensions, so that mixed-up strides change
    // the values read.
    const dim_t d0 = 5, d1 = 3, d3 = 2, plane = d0 * d1;
    std::vector<T> in(size_t(plane * 3 * d3));
    // The values stay between 0 and 199, which fits every type tested, including unsigned char. As
    // 37 and 200 share no factor, the 90 elements are all different, and reading the wrong one
    // shows up.
    for (size_t i = 0; i < in.size(); ++i) in[i] = T((i * 37) % 200);
    Handle a = hostArray(in, {d0, d1, 3, d3}), out;
    const float r = 0.2126f, g = 0.7152f, b = 0.0722f;
    ASSERT_EQ(QL_SUCCESS, ql_rgb2gray(out.out(), a, r, g, b));
    EXPECT_EQ((std::vector<dim_t>{d0, d1, 1, d3}), dimsOf(out));
    // The result is f64 for double input and f32 for the other types; W below mirrors that rule.
    ql_dtype got = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&got, out));
    using W = std::conditional_t<std::is_same_v<T, double>, double, float>;
    EXPECT_EQ((std::is_same_v<T, double> ? f64 : f32), got) << type;
    const std::vector<W> grey = readBack<W>(out);
    for (dim_t img = 0; img < d3; ++img)
        for (dim_t p = 0; p < plane; ++p) {
            const dim_t at = img * plane * 3 + p;
            // The weights are floats that are widened to W, so for double images the reference
            // uses the value of 0.2126f and not the double 0.2126.
            const W want =
                W(b) * W(in[at + 2 * plane]) + (W(r) * W(in[at]) + W(g) * W(in[at + plane]));
            EXPECT_NEAR(double(want), double(grey[img * plane + p]), 1e-4) << type << " " << p;
        }
}

// The type argument only labels failure messages; the template argument decides what is tested.
TEST(ColorGrey, RgbToGreyForEveryAcceptedType) {
    expectGreyOf<float>(f32);
    expectGreyOf<double>(f64);
    expectGreyOf<int>(s32);
    expectGreyOf<unsigned>(u32);
    expectGreyOf<unsigned char>(u8);
    expectGreyOf<short>(s16);
    expectGreyOf<unsigned short>(u16);
    // Pure red at 255 with the standard weights.
    Handle red = hostArray(std::vector<unsigned char>{255, 0, 0}, {1, 1, 3}), out;
    // The input is unsigned char but the result is read as float: 255 * 0.2126 = 54.213 keeps its
    // fraction instead of being rounded to 54.
    ASSERT_EQ(QL_SUCCESS, ql_rgb2gray(out.out(), red, 0.2126f, 0.7152f, 0.0722f));
    EXPECT_NEAR(54.213, readBack<float>(out)[0], 1e-3);
}

// The grey of a floating image as the element-wise operations compose it
// from plane views and constant weights: w R, w G, w B, their sum in the
// order b B + (r R + g G).
template <typename T>
std::vector<T> composedGrey(ql_array in, const float w[3]) {
    std::vector<dim_t> d = dimsOf(in);
    // The shape of one colour plane across the whole batch. The weight arrays get this shape so
    // that each product is taken between arrays of equal extents, with no batching asked for.
    const dim_t planeDims[4] = {d[0], d[1], 1, d[3]};
    Handle weighted[3];
    for (int k = 0; k < 3; ++k) {
        // k_ picks the single plane k; span, with its step of 0, stands for a whole dimension, as
        // the extents in planeDims require.
        const ql_seq k_ = {double(k), double(k), 1}, span = {1, 1, 0};
        Handle plane = viewOf<T>(in, {span, span, k_, span}), weight;
        // The constant has the image's own type, so an f64 image is multiplied in double by the
        // widened float weight.
        EXPECT_EQ(QL_SUCCESS, ql_constant(weight.out(), double(w[k]), 4, planeDims, dtypeOf<T>()));
        EXPECT_EQ(QL_SUCCESS, ql_mul(weighted[k].out(), plane, weight, false));
    }
    // Floating addition is not associative: adding blue to the sum of red and green can differ in
    // the last bit from another grouping, and the caller compares bits.
    Handle rg, grey;
    EXPECT_EQ(QL_SUCCESS, ql_add(rg.out(), weighted[0], weighted[1], false));
    EXPECT_EQ(QL_SUCCESS, ql_add(grey.out(), weighted[2], rg, false));
    return readBack<T>(grey);
}

// (whole extents, the view a case reads: empty for all of it)
struct GreyCase {
    // Names the case in the trace printed with a failure.
    const char *name;
    // Extents of the array that is filled and uploaded, before a view is taken.
    std::vector<dim_t> dims;
    // One range per leading dimension; fewer than four may be given.
    std::vector<ql_seq> view;
};

// The grey of f32 and f64 images gives the bits of those operations, for
// images of one pixel, odd extents, rows longer than one CPU work-item's
// piece, batches and views with offsets and strides, at values of every
// sign and size, NaN and infinities, with weights of each sign.
template <typename T>
void expectGreyBitsOfTheComposition() {
    const GreyCase cases[] = {
        {"one pixel", {1, 1, 3}, {}},
        {"odd extents", {7, 5, 3}, {}},
        {"rows of two pieces", {2051, 2, 3}, {}},
        {"a batch", {9, 4, 3, 3}, {}},
        {"offset view of unit stride", {13, 8, 4}, {{2, 10, 1}, {1, 6, 1}, {1, 3, 1}}},
        {"every third column of a batch",
         {14, 6, 3, 2},
         {{1, 13, 3}, {0, 5, 1}, {0, 2, 1}, {0, 1, 1}}},
        {"one column", {6, 5, 3}, {{4, 4, 1}, {0, 4, 1}, {0, 2, 1}}},
    };
    // Ordinary luma weights, a set with a negative and a tiny weight, and unit weights, where the
    // result is a plain sum in which only the order of addition matters.
    const float weights[][3] = {{0.299f, 0.587f, 0.114f}, {1e-3f, -2.5f, 7.1f}, {1, 1, 1}};
    for (const GreyCase &c : cases) {
        dim_t n = 1;
        for (dim_t e : c.dims) n *= e;
        // The element count doubles as the seed, so values are repeatable for each case and differ
        // between cases of different size.
        std::vector<T> values = randomValues<T>(size_t(n), unsigned(n), -300, 300);
        // T(1.17e-38) lies just below the smallest normal float, so it is subnormal in f32 and
        // would become zero if subnormals were flushed; in f64 it is an ordinary number.
        const T special[] = {T(0),
                             T(-0.0),
                             std::numeric_limits<T>::quiet_NaN(),
                             std::numeric_limits<T>::infinity(),
                             T(1e30),
                             T(1.17e-38)};
        // Plants the special values in turn: element 5 gets 0, element 18 gets -0, element 31 NaN,
        // and so on round the six. The one-pixel case has three elements and keeps its random
        // values.
        for (size_t i = 5; i < values.size(); i += 13) values[i] = special[(i / 13) % 6];
        Handle whole = hostArray(values, c.dims);
        // Without a view the whole array itself is tested; otherwise whole stays alive beside the
        // view for the rest of the round.
        Handle in = c.view.empty() ? std::move(whole) : viewOf<T>(whole, c.view);
        for (const auto &w : weights) {
            SCOPED_TRACE(std::string(c.name) + ", r " + std::to_string(w[0]));
            const std::vector<T> want = composedGrey<T>(in, w);
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_rgb2gray(out.out(), in, w[0], w[1], w[2]));
            const std::vector<T> got = readBack<T>(out);
            ASSERT_EQ(want.size(), got.size());
            // Bits are compared with memcmp because == would call equal NaNs different and would
            // not tell 0 from -0.
            size_t differ = 0;
            // differ counts all mismatches, but only the first five are printed, so a broken
            // kernel does not flood the log; the total is reported after the loop.
            for (size_t e = 0; e < got.size(); ++e)
                if (std::memcmp(&want[e], &got[e], sizeof(T)) != 0 && differ++ < 5)
                    ADD_FAILURE() << "element " << e << ": " << got[e] << ", composed " << want[e];
            EXPECT_EQ(0u, differ);
        }
    }
}

TEST(ColorGrey, FloatingGreyHasTheBitsOfTheElementwiseComposition) {
    expectGreyBitsOfTheComposition<float>();
    expectGreyBitsOfTheComposition<double>();
}

// The weights decide the layout as well as the type. Two slices become six planes in one volume
// when the weights are all 1, but two three-plane images along dimension 3 otherwise.
TEST(ColorGrey, GreyToRgbKeepsTheTypeForUnitWeightsAndScalesOtherwise) {
    const std::vector<unsigned char> in = {10, 20, 30, 40, 50, 60, 70, 80};
    Handle a = hostArray(in, {2, 2, 2}), out;
    // Weights all 1: the input repeated along dimension 2, still u8.
    ASSERT_EQ(QL_SUCCESS, ql_gray2rgb(out.out(), a, 1, 1, 1));
    EXPECT_EQ((std::vector<dim_t>{2, 2, 6, 1}), dimsOf(out));
    // Starts as f32 so that finding u8 below must come from the query and not from the initial
    // value.
    ql_dtype type = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(u8, type);
    const std::vector<unsigned char> tiled = readBack<unsigned char>(out);
    // The whole 2 x 2 x 2 volume is repeated three times, so element 11 of the result equals
    // element 3 of the input, which is 40.
    for (size_t i = 0; i < tiled.size(); ++i) EXPECT_EQ(in[i % 8], tiled[i]);
    // Weights (1, 1, 0.5): every slice one f32 colour image along dimension 3.
    ASSERT_EQ(QL_SUCCESS, ql_gray2rgb(out.out(), a, 1, 1, 0.5f));
    EXPECT_EQ((std::vector<dim_t>{2, 2, 3, 2}), dimsOf(out));
    const std::vector<float> rgb = readBack<float>(out);
    for (int img = 0; img < 2; ++img)
        for (int p = 0; p < 4; ++p) {
            // Each colour image takes 12 elements, with planes of 4. Pixel 2 of image 1 is in[6] =
            // 70, expected at 14 and 18 as 70 and at 22 as 35; these products are exact in float,
            // so equality is safe to ask for.
            const float g = in[size_t(img * 4 + p)];
            EXPECT_EQ(g, rgb[size_t(img * 12 + p)]);
            EXPECT_EQ(g, rgb[size_t(img * 12 + 4 + p)]);
            EXPECT_EQ(g * 0.5f, rgb[size_t(img * 12 + 8 + p)]);
        }
    // A NaN weight takes the weighted path.
    ASSERT_EQ(QL_SUCCESS, ql_gray2rgb(out.out(), a, 1, 1, std::nanf("")));
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(f32, type);
}

TEST(ColorGrey, RefusalsOfBothDirections) {
    Handle out;
    // Four planes are refused here, whereas the HSV conversions accept them and pass the extra one
    // through.
    Handle four = hostArray(std::vector<float>(16 * 4, 1), {4, 4, 4});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_rgb2gray(out.out(), four, 1, 1, 1));
    EXPECT_NE(std::string::npos, lastError().find("(inputDims[2]==3)"));
    // Three elements along dimension 0 are not three planes, and a vector is no image for either
    // direction.
    Handle line = hostArray(std::vector<float>(3, 1), {3});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_rgb2gray(out.out(), line, 1, 1, 1));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_gray2rgb(out.out(), line, 1, 1, 1));
    Handle c = hostArray(std::vector<CFloat>(12), {2, 2, 3});
    Handle l = hostArray(std::vector<long long>(12), {2, 2, 3});
    Handle b8 = hostArray(std::vector<Bool8>(12), {2, 2, 3});
    // These arrays have a valid 2 x 2 x 3 shape, so the refusals are due to the complex, 64-bit
    // integer and Bool8 types.
    for (ql_array bad : {c.get(), l.get(), b8.get()}) {
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_rgb2gray(out.out(), bad, 1, 1, 1));
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_gray2rgb(out.out(), bad, 1, 1, 1));
    }
    EXPECT_EQ(nullptr, out.get());
}

// Runs one Y'CbCr direction and reads the result back. The standard is an int so that tests can
// pass codes without a named constant, and the expected extents are separate from the input's
// because planes after the third are dropped.
template <typename T>
std::vector<T> ycc(const std::vector<T> &in, std::vector<dim_t> dims, bool toYcc, int standard,
                   std::vector<dim_t> wantDims) {
    Handle a = hostArray(in, dims), out;
    const ql_ycc_std s = static_cast<ql_ycc_std>(standard);
    EXPECT_EQ(QL_SUCCESS, toYcc ? ql_rgb2ycbcr(out.out(), a, s) : ql_ycbcr2rgb(out.out(), a, s));
    EXPECT_EQ(four(wantDims), dimsOf(out));
    return readBack<T>(out);
}

// Compares the library with the textbook formula in double, then converts the library's own result
// back and expects the original RGB.
TEST(ColorYcc, EveryStandardAgainstTheHostFormulaAndBack) {
    struct Std {
        int code;
        // The weights of blue and red in luma; the green weight follows as 1 - kb - kr, 0.587 for
        // 601.
        double kb, kr;
    };
    // 0 and -1 behave as 601.
    const std::vector<Std> standards = {{601, 0.114, 0.299},
                                        {709, 0.0722, 0.2126},
                                        {2020, 0.0593, 0.2627},
                                        {0, 0.114, 0.299},
                                        {-1, 0.114, 0.299}};
    const dim_t d0 = 4, d1 = 3, d3 = 2, plane = d0 * d1;
    const std::vector<dim_t> dims = {d0, d1, 3, d3};
    std::vector<double> rgb = randomValues<double>(size_t(plane * 3 * d3), 11);
    rgb[0] = rgb[plane] = rgb[2 * plane] = 0;          // black
    rgb[1] = rgb[1 + plane] = rgb[1 + 2 * plane] = 1;  // white
    const std::vector<float> rgbf(rgb.begin(), rgb.end());
    for (const Std &s : standards) {
        const std::vector<double> y = ycc(rgb, dims, true, s.code, dims);
        const std::vector<float> yf = ycc(rgbf, dims, true, s.code, dims);
        const double kg = 1 - s.kb - s.kr;
        for (dim_t img = 0; img < d3; ++img)
            for (dim_t p = 0; p < plane; ++p) {
                const dim_t at = img * plane * 3 + p;
                const double R = rgb[at], G = rgb[at + plane], B = rgb[at + 2 * plane];
                // Luma is scaled to 16 to 235. The colour differences are divided by their largest
                // magnitude, 1 - kb or 1 - kr, and halved, so they span 16 to 240 around 128.
                const double Y = s.kr * R + kg * G + s.kb * B;
                const double want[3] = {16 + 219 * Y, 128 + 224 * (B - Y) / (2 * (1 - s.kb)),
                                        128 + 224 * (R - Y) / (2 * (1 - s.kr))};
                for (int k = 0; k < 3; ++k) {
                    // The double result gets a tolerance far wider than double rounding, because
                    // the library's coefficients carry float precision while this reference does
                    // not.
                    ASSERT_NEAR(want[k], y[at + k * plane], 1e-4) << s.code << " " << at;
                    ASSERT_NEAR(want[k], yf[at + k * plane], 1e-3) << s.code << " " << at;
                }
            }
        // Pixel 0 is black, so every product is zero and only the offsets remain; they are exact
        // in both precisions.
        EXPECT_EQ(16.0, y[0]);
        EXPECT_EQ(128.0, y[plane]);
        EXPECT_EQ(128.0, y[2 * plane]);
        const std::vector<double> back = ycc(y, dims, false, s.code, dims);
        const std::vector<float> backf = ycc(yf, dims, false, s.code, dims);
        for (size_t i = 0; i < rgb.size(); ++i) {
            ASSERT_NEAR(rgb[i], back[i], 1e-6) << s.code << " " << i;
            ASSERT_NEAR(rgb[i], backf[i], 1e-5) << s.code << " " << i;
        }
        // Subtracting the offsets from an exact black leaves zeros, so black must come back as
        // exactly 0 and not merely close to it.
        EXPECT_EQ(0.0, back[0]);
    }
    // Pure red with 601: Cr reaches 240.
    const std::vector<float> red =
        ycc(std::vector<float>{1, 0, 0}, {1, 1, 3}, true, 601, {1, 1, 3});
    EXPECT_NEAR(16 + 219 * 0.299, red[0], 1e-4);
    EXPECT_NEAR(240, red[2], 1e-4);
}

// The coefficients come from Kb and Kr in single precision, also for f64
// (image.h): white and grey f64 pixels give what those coefficients give in
// double precision, which under 601 lies about 6e-6 from 128, far more than
// a double's rounding; under 709 they land on 235 and 128 exactly.
TEST(ColorYcc, DoubleImagesTakeTheSinglePrecisionCoefficients) {
    for (const int standard : {601, 709, 2020}) {
        // The constants in double, rounded to float on the next lines before any arithmetic is
        // done with them.
        const double kbWide = standard == 709 ? 0.0722 : standard == 2020 ? 0.0593 : 0.114;
        const double krWide = standard == 709 ? 0.2126 : standard == 2020 ? 0.2627 : 0.299;
        // The subtractions must happen in float too: kg, kb1 and kr1 carry the float rounding into
        // the double calculation. Computing them in double would give other coefficients and miss
        // the 1e-12 tolerance under 601.
        const float kb = float(kbWide), kr = float(krWide), kg = 1.0f - kb - kr;
        const double kb1 = double(kb - 1.0f), kr1 = double(kr - 1.0f);
        for (const double v : {1.0, 0.5}) {
            const std::vector<double> got =
                ycc(std::vector<double>{v, v, v}, {1, 1, 3}, true, standard, {1, 1, 3});
            const double Y = (double(kr) * v + double(kg) * v) + double(kb) * v;
            // The colour difference written as one coefficient per channel: (B - Y) / (2 (1 - kb))
            // gives -kr / (2 (1 - kb)) for red, and dividing by kb1 = kb - 1 supplies the sign.
            // For a grey pixel the three terms should cancel, so what remains is the coefficients'
            // rounding.
            const double Cb =
                ((0.5 * double(kr) / kb1) * v + (0.5 * double(kg) / kb1) * v) + 0.5 * v;
            const double Cr =
                (0.5 * v + (0.5 * double(kg) / kr1) * v) + (0.5 * double(kb) / kr1) * v;
            const double want[3] = {219 * Y + 16, 224 * Cb + 128, 224 * Cr + 128};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(want[k], got[size_t(k)], 1e-12)
                    << standard << ", grey " << v << ", plane " << k;
        }
    }
    // Pins the size of that remainder for Cr of white, so the test fails if both the library and
    // the reference above moved to double coefficients.
    const std::vector<double> white =
        ycc(std::vector<double>{1, 1, 1}, {1, 1, 3}, true, 601, {1, 1, 3});
    EXPECT_NEAR(127.999994, white[2], 1e-6);
    EXPECT_GT(std::fabs(white[2] - 128), 1e-6);
}

// Y'CbCr differs from HSV here: planes after the third are left out of the result instead of being
// passed through.
TEST(ColorYcc, ExtraPlanesAreDroppedAndMissingOnesRefused) {
    const std::vector<float> five = randomValues<float>(4 * 4 * 5, 5);
    const std::vector<float> got = ycc(five, {4, 4, 5}, true, 601, {4, 4, 3});
    // Planes are stored one after another, so the first 4 * 4 * 3 = 48 values are the first three
    // planes.
    const std::vector<float> first(five.begin(), five.begin() + 48);
    EXPECT_EQ(ycc(first, {4, 4, 3}, true, 601, {4, 4, 3}), got);
    Handle out;
    Handle flat = hostArray(std::vector<float>(16), {4, 4});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_rgb2ycbcr(out.out(), flat, QL_YCC_601));
    Handle two = hostArray(std::vector<float>(32), {4, 4, 2});
    // Only failure is required here, not a particular code.
    EXPECT_NE(QL_SUCCESS, ql_ycbcr2rgb(out.out(), two, QL_YCC_601));
    Handle u = hostArray(std::vector<unsigned char>(48), {4, 4, 3});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_rgb2ycbcr(out.out(), u, QL_YCC_709));
    EXPECT_EQ(nullptr, out.get());
}

// ql_color_space takes the target space before the source. The test covers equal spaces, unknown
// spaces, pairs without a direct conversion, and the pairs that forward to a single entry point.
TEST(ColorSpace, TheMatrixDelegatesRefusesAndRetains) {
    const std::vector<float> rgb = randomValues<float>(4 * 3 * 3, 9);
    Handle a = hostArray(rgb, {4, 3, 3}), out, direct;
    // Equal spaces, even out of range, give a second handle to the same data.
    for (int same : {int(QL_HSV), 7}) {
        ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), a, ql_cspace_t(same), ql_cspace_t(same)));
        // Two references mean that a and out share one array and nothing was copied.
        EXPECT_EQ(2, refCount(a));
        // Gives the extra reference back so that the next round again starts from a count of one.
        out.reset();
    }
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_color_space(out.out(), a, ql_cspace_t(4), QL_RGB));
    EXPECT_NE(std::string::npos, lastError().find("to == QL_GRAY"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_color_space(out.out(), a, QL_RGB, ql_cspace_t(-1)));
    EXPECT_NE(std::string::npos, lastError().find("from == QL_GRAY"));
    // Pairs are (source, target), the reverse of the argument order, hence p.second before p.first
    // in the call.
    const std::pair<ql_cspace_t, ql_cspace_t> refused[] = {{QL_HSV, QL_GRAY},   {QL_GRAY, QL_HSV},
                                                           {QL_GRAY, QL_YCbCr}, {QL_YCbCr, QL_GRAY},
                                                           {QL_HSV, QL_YCbCr},  {QL_YCbCr, QL_HSV}};
    for (const auto &p : refused) {
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_color_space(out.out(), a, p.second, p.first));
        EXPECT_NE(std::string::npos, lastError().find("Conversion from source type"));
    }
    // Each cell equals its entry point with the fixed parameters.
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), a, QL_GRAY, QL_RGB));
    ASSERT_EQ(QL_SUCCESS, ql_rgb2gray(direct.out(), a, 0.2126f, 0.7152f, 0.0722f));
    EXPECT_EQ(readBack<float>(direct), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), a, QL_HSV, QL_RGB));
    ASSERT_EQ(QL_SUCCESS, ql_rgb2hsv(direct.out(), a));
    EXPECT_EQ(readBack<float>(direct), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), a, QL_RGB, QL_HSV));
    ASSERT_EQ(QL_SUCCESS, ql_hsv2rgb(direct.out(), a));
    EXPECT_EQ(readBack<float>(direct), readBack<float>(out));
    // The one-step form has no argument for the standard; its result must match 601 in both
    // directions.
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), a, QL_YCbCr, QL_RGB));
    ASSERT_EQ(QL_SUCCESS, ql_rgb2ycbcr(direct.out(), a, QL_YCC_601));
    EXPECT_EQ(readBack<float>(direct), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), a, QL_RGB, QL_YCbCr));
    ASSERT_EQ(QL_SUCCESS, ql_ycbcr2rgb(direct.out(), a, QL_YCC_601));
    EXPECT_EQ(readBack<float>(direct), readBack<float>(out));
    Handle grey = hostArray(std::vector<unsigned char>{1, 2, 3, 4}, {2, 2});
    // One grey slice gives three planes, the same shape for unit and for other weights.
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), grey, QL_RGB, QL_GRAY));
    EXPECT_EQ((std::vector<dim_t>{2, 2, 3, 1}), dimsOf(out));
    // A failing cell answers the inner code and names the step.
    Handle flat = hostArray(std::vector<float>(12), {4, 3});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_color_space(out.out(), flat, QL_HSV, QL_RGB));
    EXPECT_NE(std::string::npos, lastError().find("color_space"));
    // The handle held the colour image from the successful call above; after the refused call it
    // is empty.
    EXPECT_EQ(nullptr, out.get());
    // Source and target swapped on a grey image: the refusal of the inner step
    // says what it expected.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_color_space(out.out(), flat, QL_RGB, QL_HSV));
    // Copied once because three checks search the same message; the last of them wants no blank
    // line inside it.
    const std::string text = lastError();
    EXPECT_NE(std::string::npos, text.find("color_space")) << text;
    EXPECT_NE(std::string::npos, text.find("Expected: (inputDims.ndims() >= 3)")) << text;
    EXPECT_EQ(std::string::npos, text.find("\n\n")) << text;
}

// The grey weights image.h names: pure red, green and blue, and white.
TEST(ColorSpace, GreyTakesTheNamedWeights) {
    // Planar data for four pixels in a column: the red plane is 1, 0, 0, 1, green 0, 1, 0, 1 and
    // blue 0, 0, 1, 1. Read across the planes they are red, green, blue and white, so the first
    // three results isolate one weight each and the fourth gives their sum.
    Handle rgb = hostArray(std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1}, {4, 1, 3}), out;
    ASSERT_EQ(QL_SUCCESS, ql_color_space(out.out(), rgb, QL_GRAY, QL_RGB));
    const std::vector<float> grey = readBack<float>(out);
    const float want[4] = {0.2126f, 0.7152f, 0.0722f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(want[i], grey[size_t(i)], 1e-6f) << "pixel " << i;
}

// A conversion from a colour space of an image without three planes along
// dimension 2 says what it needs, in the conversion's own words, whichever
// entry point is asked: ql_color_space or the conversion itself.
TEST(ColorSpace, RefusalsOfFlatImagesSayWhatIsNeeded) {
    Handle flat = hostArray(std::vector<float>(12), {4, 3});
    Handle two = hostArray(std::vector<float>(24), {4, 3, 2});
    struct Case {
        ql_cspace_t from, to;
        // Text that must appear in the message whichever entry point was called.
        const char *needs;
    };
    const Case cases[] = {{QL_RGB, QL_GRAY, "rgb2gray needs 3 colour planes"},
                          {QL_RGB, QL_HSV, "rgb2hsv needs 3 planes (red, green, blue)"},
                          {QL_HSV, QL_RGB, "hsv2rgb needs 3 planes (hue, saturation, value)"},
                          {QL_RGB, QL_YCbCr, "rgb2ycbcr needs 3 planes (red, green, blue)"},
                          {QL_YCbCr, QL_RGB, "ycbcr2rgb needs 3 planes (Y', Cb, Cr)"}};
    for (const Case &c : cases) {
        Handle out;
        // The flat image has no third dimension, and the message is expected to print its extents
        // without trailing ones, as 4x3.
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_color_space(out.out(), flat, c.to, c.from));
        const std::string text = lastError();
        EXPECT_NE(std::string::npos, text.find("The image is 4x3; ")) << text;
        EXPECT_NE(std::string::npos, text.find(c.needs)) << text;
    }
    // The same wording is expected from direct calls, with two planes shown as 4x3x2.
    Handle out;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_rgb2hsv(out.out(), two));
    EXPECT_NE(std::string::npos, lastError().find("The image is 4x3x2; rgb2hsv needs 3 planes"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_ycbcr2rgb(out.out(), flat, QL_YCC_709));
    EXPECT_NE(std::string::npos, lastError().find("The image is 4x3; ycbcr2rgb needs 3 planes"));
}

}  // namespace
