// The spatial and separable convolution entry points of both libraries
// against a direct host convolution: every element type (integer outputs
// truncated toward zero and limited to their range), both output modes, the
// four batch kinds, one to three dimensions, the two-dimensional filter
// sizes at each boundary of the fixed-size kernels, views and pending
// expressions as signal and filter, the automatic domain rule and the
// refusals. Each library is held to the same reference, so they agree.
#include "convolve_reference.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace apitest;
using namespace convref;

using Entry = ql_err (*)(ql_array *, const ql_array, const ql_array, const ql_conv_mode,
                         ql_conv_domain);
const Entry kEntries[4] = {nullptr, ql_convolve1, ql_convolve2, ql_convolve3};

// Convolves on the device and checks the result against the reference.
template <typename T, typename F>
void checkConvolve(const std::vector<T> &s, const Dims &sd, const std::vector<F> &f, const Dims &fd,
                   int base, bool expand, const std::string &what) {
    Handle sig = hostArray<T>(s, sd), filt = hostArray<F>(f, fd);
    Handle out;
    ASSERT_EQ(QL_SUCCESS,
              kEntries[base](out.out(), sig, filt, expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT,
                             QL_CONV_SPATIAL))
        << what << ": " << lastError();
    Dims od;
    const std::vector<T> expected = reference(s, sd, f, fd, base, expand, od);
    EXPECT_EQ(od, dimsOf(out)) << what;
    expectNear(expected, readBack<T>(out), what);
}

template <typename T>
class ConvolveTyped : public ::testing::Test {};
TYPED_TEST_SUITE(ConvolveTyped, AllHostTypes);

// Every element type, with a filter of its own type, in one and two
// dimensions; the signal batched along dimension 1 (one and two dimensions)
// and the filter along dimension 2 (two dimensions).
TYPED_TEST(ConvolveTyped, MatchesReference) {
    using T = TypeParam;
    checkConvolve<T, T>(signalValues<T>(300 * 3, 1), {300, 3}, tapValues<T>(7, 2), {7}, 1, true,
                        "1-D");
    checkConvolve<T, T>(signalValues<T>(19 * 21, 3), {19, 21}, tapValues<T>(3 * 3 * 2, 4),
                        {3, 3, 2}, 2, false, "2-D");
}

// Integer sums beyond the output type's range stop at its limits, as do
// negative sums of unsigned types; sums are truncated toward zero.
TEST(Convolve, IntegerOutputsSaturate) {
    checkConvolve<unsigned char, float>({100, 100, 100}, {3}, {1.f, 1.f, 1.f}, {3}, 1, false,
                                        "u8 300");
    {
        Handle sig = hostArray<unsigned char>({100, 100, 100}, {3});
        Handle filt = hostArray<float>({1.f, 1.f, 1.f}, {3});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
        EXPECT_EQ((std::vector<unsigned char>{200, 255, 200}), readBack<unsigned char>(out));
    }
    {
        Handle sig = hostArray<int>({1, 3, -3, 2000000000}, {4});
        Handle filt = hostArray<float>({0.5f}, {1});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig, filt, QL_CONV_EXPAND, QL_CONV_SPATIAL));
        EXPECT_EQ((std::vector<int>{0, 1, -1, 1000000000}), readBack<int>(out));
        Handle two = hostArray<float>({2.f}, {1});
        ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig, two, QL_CONV_EXPAND, QL_CONV_SPATIAL));
        EXPECT_EQ((std::vector<int>{2, 6, -6, std::numeric_limits<int>::max()}),
                  readBack<int>(out));
    }
    checkConvolve<short, float>({20000, 20000, -20000, -20000}, {4}, {1.f, 1.f}, {2}, 1, true,
                                "s16");
    checkConvolve<unsigned, float>({1, 2, 3}, {3}, {-1.f, 0.5f}, {2}, 1, true, "u32");
    checkConvolve<Bool8, float>({Bool8{100}, Bool8{1}}, {2}, {2.f}, {1}, 1, true, "b8");
}

// Complex values and taps multiply as complex numbers: (1 + 2i)(3 + 4i) =
// -5 + 10i, in every dimension and in the separable passes.
TEST(Convolve, ComplexProduct) {
    Handle sig = hostArray<CFloat>({CFloat{1, 2}}, {1});
    Handle tap = hostArray<CFloat>({CFloat{3, 4}}, {1});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig, tap, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    EXPECT_EQ((std::vector<CFloat>{CFloat{-5, 10}}), readBack<CFloat>(out));
    checkConvolve<CDouble, CDouble>(signalValues<CDouble>(9 * 8 * 7, 1), {9, 8, 7},
                                    tapValues<CDouble>(3 * 2 * 3, 5), {3, 2, 3}, 3, true, "c64");
    // The largest tile the three-dimensional kernels stage: 5 x 5 x 5 of c64.
    checkConvolve<CDouble, CDouble>(signalValues<CDouble>(9 * 8 * 7, 2), {9, 8, 7},
                                    tapValues<CDouble>(125, 1), {5, 5, 5}, 3, true, "c64 5x5x5");
    // The separable passes: column [1 + 2i, i], row [3 + 4i, 1].
    const std::vector<CFloat> s = signalValues<CFloat>(6 * 5, 2);
    Handle sig2 = hostArray<CFloat>(s, {6, 5});
    Handle col = hostArray<CFloat>({CFloat{1, 2}, CFloat{0, 1}}, {2});
    Handle row = hostArray<CFloat>({CFloat{3, 4}, CFloat{1, 0}}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_convolve2_sep(out.out(), col, row, sig2, QL_CONV_EXPAND))
        << lastError();
    std::vector<CFloat> outer(4);
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++) {
            const cd v = cd(i ? 0 : 1, i ? 1 : 2) * cd(j ? 1 : 3, j ? 0 : 4);
            outer[size_t(i + 2 * j)] = CFloat{float(v.real()), float(v.imag())};
        }
    Dims od;
    expectNear(reference<CFloat, CFloat>(s, {6, 5}, outer, {2, 2}, 2, true, od),
               readBack<CFloat>(out), "separable c32");
}

// Both modes and the four batch kinds in each number of dimensions.
TEST(Convolve, BatchKindsAndModes) {
    struct Case {
        int base;
        Dims s, f;
    };
    const std::vector<Case> cases = {
        {1, {1000}, {5}},          // one signal, one filter; four tiles of 256
        {1, {300}, {129}},         // the longest filter
        {1, {100, 3}, {4}},        // many signals
        {1, {100}, {5, 1, 1, 3}},  // many filters
        {1, {50, 2, 3}, {3, 2, 3}},
        {2, {40, 33}, {5, 5}},
        {2, {40, 33, 3}, {4, 4}},
        {2, {40, 33}, {3, 3, 2}},
        {2, {20, 17, 2, 2}, {2, 3, 2, 2}},
        {3, {20, 18, 9}, {3, 3, 3}},
        {3, {10, 9, 8, 2}, {3, 2, 5}},
        {3, {10, 9, 8}, {3, 3, 3, 2}},
        {3, {10, 9, 8, 2}, {2, 3, 3, 2}},
    };
    for (const Case &c : cases)
        for (bool expand : {false, true}) {
            size_t sn = 1, fn = 1;
            for (dim_t v : c.s) sn *= size_t(v);
            for (dim_t v : c.f) fn *= size_t(v);
            checkConvolve<float, float>(
                signalValues<float>(sn, 1), c.s, tapValues<float>(fn, 3), c.f, c.base, expand,
                "case " + std::to_string(&c - cases.data()) + (expand ? " expand" : ""));
        }
}

// Two-dimensional filters at each boundary of the fixed-size kernels: the
// CUDA library has kernels for both extents up to 5 and the squares up to
// 17; other sizes within 289 taps run in the OpenCL library only, and more
// taps in neither.
TEST(Convolve, TwoDimensionalFilterSizes) {
    const std::vector<Dims> fixed = {{1, 5}, {5, 5}, {2, 4}, {6, 6}, {17, 17}};
    for (const Dims &f : fixed) {
        size_t fn = 1;
        for (dim_t v : f) fn *= size_t(v);
        checkConvolve<float, float>(signalValues<float>(37 * 29, 2), {37, 29},
                                    tapValues<float>(fn, 1), f, 2, false,
                                    std::to_string(f[0]) + " x " + std::to_string(f[1]));
    }
    // Filters of two rows: in the default mode the sums read the last row
    // of the staged tile.
    for (const Dims &f : std::vector<Dims>{{3, 2}, {2, 2}}) {
        checkConvolve<float, float>(
            signalValues<float>(40 * 30, 3), {40, 30}, tapValues<float>(size_t(f[0] * f[1]), 2), f,
            2, false, "40 x 30 signal, " + std::to_string(f[0]) + " x " + std::to_string(f[1]));
    }
    Handle sig = hostArray<float>(signalValues<float>(37 * 29, 2), {37, 29});
    Handle out;
    // Beyond the fixed sizes but within the taps: 6 x 5, and 6 x 18 (108
    // taps, one extent above 17).
    for (const Dims &f : std::vector<Dims>{{6, 5}, {6, 18}}) {
        const std::string what = std::to_string(f[0]) + " x " + std::to_string(f[1]);
        const std::vector<float> taps = tapValues<float>(size_t(f[0] * f[1]), 1);
        Handle filt = hostArray<float>(taps, f);
        const ql_err err = ql_convolve2(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_SPATIAL);
        if (onCuda()) {
            EXPECT_EQ(QL_ERR_NOT_SUPPORTED, err) << what;
            EXPECT_NE(std::string::npos, lastError().find("CUDA")) << what;
        } else {
            ASSERT_EQ(QL_SUCCESS, err) << what << ": " << lastError();
            Dims od;
            expectNear(reference<float, float>(signalValues<float>(37 * 29, 2), {37, 29}, taps, f,
                                               2, false, od),
                       readBack<float>(out), what);
        }
    }
    // Beyond the taps of every library: 18 x 17 and 130 taps in one dimension.
    Handle big = hostArray<float>(std::vector<float>(18 * 17, 1.f), {18, 17});
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              ql_convolve2(out.out(), sig, big, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    Handle longTaps = hostArray<float>(std::vector<float>(130, 1.f), {130});
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              ql_convolve1(out.out(), sig, longTaps, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    Handle wide = hostArray<double>(std::vector<double>(124, 1.0), {62, 1, 2});
    Handle volume = hostArray<double>(std::vector<double>(20 * 4 * 4, 1.0), {20, 4, 4});
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              ql_convolve3(out.out(), volume, wide, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
}

// Filters that are the outer product of a column and a row, which the
// libraries may run as two passes, in both modes and over a batch of
// signals; one perturbed tap makes a filter of full rank again.
TEST(Convolve, RankOneFilters) {
    const std::vector<Dims> sizes = {{3, 3}, {5, 5}, {2, 4}, {4, 5}, {13, 13}, {17, 17}};
    for (const Dims &f : sizes) {
        const std::vector<float> col = tapValues<float>(size_t(f[0]), 1);
        const std::vector<float> row = tapValues<float>(size_t(f[1]), 2);
        std::vector<float> outer;
        std::vector<double> outerD;
        for (float r : row)
            for (float c : col) {
                outer.push_back(c * r);
                outerD.push_back(double(c) * double(r));
            }
        const std::string what = std::to_string(f[0]) + " x " + std::to_string(f[1]);
        for (const bool expand : {false, true}) {
            checkConvolve<float, float>(signalValues<float>(37 * 29 * 2, 2), {37, 29, 2}, outer, f,
                                        2, expand, what + (expand ? " expanded" : ""));
            checkConvolve<double, double>(signalValues<double>(37 * 29, 3), {37, 29}, outerD, f, 2,
                                          expand, what + " f64");
        }
        std::vector<float> perturbed = outer;
        perturbed[1] += 0.25f;
        checkConvolve<float, float>(signalValues<float>(37 * 29, 2), {37, 29}, perturbed, f, 2,
                                    false, what + " perturbed");
    }
}

// Views as signal and filter: a filter cut from a larger matrix convolves
// with its own taps, a signal view is read in place; pending expressions.
TEST(Convolve, ViewsAndPendingExpressions) {
    const std::vector<float> big = signalValues<float>(7 * 6, 4);
    Handle parent = hostArray<float>(big, {7, 6});
    const std::vector<ql_seq> cut = {{1, 3, 1}, {2, 4, 1}};
    Handle filterView = viewOf<float>(parent, cut);
    const std::vector<float> taps = gather<float>(big, 1 + 2 * 7, {3, 3}, {1, 7});
    const std::vector<float> s = signalValues<float>(30 * 20, 1);
    Handle sig = hostArray<float>(s, {30, 20});
    Handle out;
    Dims od;
    for (bool expand : {false, true}) {
        ASSERT_EQ(QL_SUCCESS, ql_convolve2(out.out(), sig, filterView,
                                           expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT, QL_CONV_AUTO))
            << lastError();
        expectNear(reference<float, float>(s, {30, 20}, taps, {3, 3}, 2, expand, od),
                   readBack<float>(out), expand ? "filter view, expand" : "filter view");
    }
    // A strided signal view: every second row and column of the signal.
    Handle sigView = viewOf<float>(sig, {{0, 29, 2}, {1, 19, 2}});
    const std::vector<float> sv = gather<float>(s, 30, {15, 10}, {2, 60});
    ASSERT_EQ(QL_SUCCESS,
              ql_convolve2(out.out(), sigView, filterView, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    expectNear(reference<float, float>(sv, {15, 10}, taps, {3, 3}, 2, false, od),
               readBack<float>(out), "signal view");
    // Pending expressions: the signal doubled, the filter a constant.
    Handle doubled;
    ASSERT_EQ(QL_SUCCESS, ql_add(doubled.out(), sig, sig, false));
    Handle ones = pendingConstant<double>({3}, 1.0);
    std::vector<float> s2(s);
    for (float &v : s2) v *= 2;
    ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), doubled, ones, QL_CONV_EXPAND, QL_CONV_SPATIAL))
        << lastError();
    expectNear(reference<float, float>(s2, {30, 20}, std::vector<float>(3, 1.f), {3}, 1, true, od),
               readBack<float>(out), "pending");
}

// The separable form: both filters' lengths by element count in any
// orientation, views as filters, integer intermediates, batches.
TEST(Convolve, Separable) {
    const std::vector<float> s = signalValues<float>(40 * 30 * 2, 3);
    Handle sig = hostArray<float>(s, {40, 30, 2});
    Handle out;
    Dims od;
    struct Case {
        Dims col, row;
    };
    for (const Case &c : std::vector<Case>{{{5}, {1, 3}}, {{31}, {31}}, {{1, 1, 4}, {2}}}) {
        const dim_t cl = c.col[0] * at(c.col, 1) * at(c.col, 2);
        const dim_t rl = c.row[0] * at(c.row, 1) * at(c.row, 2);
        const std::vector<float> cv = tapValues<float>(size_t(cl), 1);
        const std::vector<float> rv = tapValues<float>(size_t(rl), 2);
        Handle col = hostArray<float>(cv, c.col), row = hostArray<float>(rv, c.row);
        std::vector<float> outer(size_t(cl * rl));
        for (dim_t j = 0; j < rl; j++)
            for (dim_t i = 0; i < cl; i++)
                outer[size_t(i + cl * j)] = cv[size_t(i)] * rv[size_t(j)];
        // Both modes for the first pair; the signal-sized result for the others.
        for (bool expand : {false, true}) {
            if (expand && cl != 5) continue;
            ASSERT_EQ(QL_SUCCESS, ql_convolve2_sep(out.out(), col, row, sig,
                                                   expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT))
                << lastError();
            expectNear(reference<float, float>(s, {40, 30, 2}, outer, {cl, rl}, 2, expand, od),
                       readBack<float>(out),
                       "separable " + std::to_string(cl) + " x " + std::to_string(rl));
        }
    }
    // A matrix row as the row filter: its taps lie 4 apart.
    const std::vector<float> m = tapValues<float>(4 * 3, 3);
    Handle matrix = hostArray<float>(m, {4, 3});
    Handle rowView = viewOf<float>(matrix, {{1, 1, 1}, {0, 2, 1}});
    Handle col = hostArray<float>({1.f, -1.f}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_convolve2_sep(out.out(), col, rowView, sig, QL_CONV_DEFAULT));
    const std::vector<float> outer = {m[1], -m[1], m[5], -m[5], m[9], -m[9]};
    expectNear(reference<float, float>(s, {40, 30, 2}, outer, {2, 3}, 2, false, od),
               readBack<float>(out), "row view");
    // Integers: the first pass's sums stay in f32 for the second.
    Handle ints = hostArray<int>({3, 3, 3, 3}, {2, 2});
    Handle half = hostArray<float>({0.5f, 0.f}, {2});
    Handle triple = hostArray<float>({3.f, 0.f}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_convolve2_sep(out.out(), half, triple, ints, QL_CONV_EXPAND));
    EXPECT_EQ((std::vector<int>{4, 4, 0, 4, 4, 0, 0, 0, 0}), readBack<int>(out));
}

// An integer signal of the separable form sums both passes in f32 and is
// truncated and limited once, at the end: the result of the
// two-dimensional filter that is the outer product of the two (taps whose
// sums f32 holds exactly, so that the two orders of summing agree).
template <typename T>
void expectSeparableConvertsOnce(const std::vector<T> &s, const Dims &sd) {
    struct Taps {
        std::vector<float> col, row;
    };
    for (const Taps &t : std::vector<Taps>{{{1.f, -1.f}, {0.5f, 0.5f}},
                                           {{0.25f, -2.f, 0.75f}, {-0.5f, 1.5f}},
                                           {{0.5f, 0.5f, 0.5f, -0.125f}, {0.375f, -0.25f, 3.f}}}) {
        const dim_t cl = dim_t(t.col.size()), rl = dim_t(t.row.size());
        std::vector<float> outer(size_t(cl * rl));
        for (dim_t j = 0; j < rl; j++)
            for (dim_t i = 0; i < cl; i++) outer[size_t(i + cl * j)] = t.col[i] * t.row[j];
        Handle sig = hostArray<T>(s, sd), col = hostArray<float>(t.col, {cl}),
               row = hostArray<float>(t.row, {rl}), out;
        for (bool expand : {false, true}) {
            const std::string what = std::to_string(cl) + " x " + std::to_string(rl) +
                                     (expand ? " expand" : "") + " of " + std::to_string(sd[0]) +
                                     " x " + std::to_string(sd[1]);
            ASSERT_EQ(QL_SUCCESS, ql_convolve2_sep(out.out(), col, row, sig,
                                                   expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT))
                << what << ": " << lastError();
            Dims od;
            const std::vector<T> want =
                reference<T, float>(s, sd, outer, {cl, rl}, 2, expand, od, false, false);
            EXPECT_EQ(od, dimsOf(out)) << what;
            expectNear(want, readBack<T>(out), what);
        }
    }
}

TEST(Convolve, SeparableIntegersConvertOnce) {
    // 50 on the diagonals of a 3 x 3 u8 image: column {1, -1} then row
    // {0.5, 0.5} gives -25 0 0 -25 on row 1 of the full result, 0 0 0 0
    // once limited, not the 0 25 25 0 of a column pass stored as u8.
    expectSeparableConvertsOnce<unsigned char>({50, 0, 50, 0, 50, 0, 50, 0, 50}, {3, 3});
    std::vector<unsigned char> u8(23 * 19 * 2);
    std::vector<int> s32(u8.size());
    for (size_t i = 0; i < u8.size(); i++) {
        u8[i] = static_cast<unsigned char>((i * 97 + 13) % 256);
        s32[i] = int((i * 7919) % 20001) - 10000;
    }
    expectSeparableConvertsOnce<unsigned char>(u8, {23, 19, 2});
    expectSeparableConvertsOnce<int>(s32, {23, 19, 2});
    std::vector<short> s16(u8.size());
    for (size_t i = 0; i < s16.size(); i++) s16[i] = short(int((i * 331) % 6001) - 3000);
    expectSeparableConvertsOnce<short>(s16, {23, 19, 2});
}

// Signals whose launch grid needs more than 65535 blocks along y or z (70000
// batches in one dimension, a million rows in two, 270000 layers in three):
// every output, the last ones included, is still computed.
TEST(Convolve, GridsBeyondTheDeviceLimit) {
    struct Case {
        const char *what;
        Dims signal, filter;
        int base;
    };
    for (const Case &c : {Case{"1-D, 70000 batches", {4, 1, 70000}, {3}, 1},
                          Case{"2-D, 1048600 rows", {2, 1048600}, {3, 3}, 2},
                          Case{"3-D, 270000 layers", {1, 1, 270000}, {1, 1, 3}, 3}}) {
        const dim_t n = at(c.signal, 0) * at(c.signal, 1) * at(c.signal, 2);
        const dim_t taps = at(c.filter, 0) * at(c.filter, 1) * at(c.filter, 2);
        checkConvolve<float, float>(signalValues<float>(size_t(n), 1), c.signal,
                                    tapValues<float>(size_t(taps), 2), c.filter, c.base, false,
                                    c.what);
    }
    const std::vector<float> s = signalValues<float>(2 * 1048600, 3);
    const std::vector<float> col = {1.f, -2.f, 0.5f}, row = {0.25f, 1.f, -1.f};
    std::vector<float> outer(9);
    for (size_t j = 0; j < 3; j++)
        for (size_t i = 0; i < 3; i++) outer[i + 3 * j] = col[i] * row[j];
    Handle sig = hostArray<float>(s, {2, 1048600});
    Handle c = hostArray<float>(col, {3}), r = hostArray<float>(row, {3}), out;
    ASSERT_EQ(QL_SUCCESS, ql_convolve2_sep(out.out(), c, r, sig, QL_CONV_DEFAULT)) << lastError();
    Dims od;
    expectNear(reference<float, float>(s, {2, 1048600}, outer, {3, 3}, 2, false, od),
               readBack<float>(out), "separable, 1048600 rows");
}

// The automatic domain: requests the frequency road takes succeed in both
// libraries (their values are checked in fftconvolve_test.cpp), the others
// run spatially.
TEST(Convolve, AutomaticDomain) {
    Handle sig = hostArray<float>(signalValues<float>(40 * 30, 1), {40, 30});
    Handle out;
    for (const Dims &f : std::vector<Dims>{{5, 7}, {7, 5}, {1, 9}, {3, 17}, {18, 3}}) {
        Handle filt = hostArray<float>(std::vector<float>(size_t(f[0] * f[1]), 1.f), f);
        EXPECT_EQ(QL_SUCCESS, ql_convolve2(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_AUTO))
            << lastError();
        EXPECT_EQ((Dims{40, 30, 1, 1}), dimsOf(out));
        EXPECT_EQ(QL_SUCCESS, ql_convolve2(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_FREQ))
            << lastError();
    }
    for (const Dims &f : std::vector<Dims>{{5, 4}, {6, 6}, {17, 17}}) {
        Handle filt = hostArray<float>(std::vector<float>(size_t(f[0] * f[1]), 1.f), f);
        EXPECT_EQ(QL_SUCCESS, ql_convolve2(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_AUTO))
            << lastError();
    }
    // Any domain other than 0 and 2 is spatial; any mode other than 1 keeps
    // the signal's size.
    Handle small = hostArray<float>({1.f, 2.f, 1.f}, {3});
    for (int domain : {1, 7, -1}) {
        ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig, small, static_cast<ql_conv_mode>(2),
                                           static_cast<ql_conv_domain>(domain)));
        EXPECT_EQ((Dims{40, 30, 1, 1}), dimsOf(out));
    }
    Handle many = hostArray<float>(std::vector<float>(5 * 10, 1.f), {5, 10});
    Handle sig1 = hostArray<float>(signalValues<float>(100, 1), {100});
    EXPECT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig1, many, QL_CONV_DEFAULT, QL_CONV_AUTO))
        << lastError();
    EXPECT_EQ((Dims{100, 10, 1, 1}), dimsOf(out));
    Handle nine = hostArray<float>(std::vector<float>(5 * 9, 1.f), {5, 9});
    EXPECT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig1, nine, QL_CONV_DEFAULT, QL_CONV_AUTO));
    EXPECT_EQ((Dims{100, 9, 1, 1}), dimsOf(out));
}

// In three dimensions the spatial kernels take a filter slice of f0 x f1 x
// f2 while its tile, (8 + 2 (f0 - 1)) (8 + 2 (f1 - 1)) (4 + 2 (f2 - 1))
// elements of the signal's type, fits 48 KiB, as signal.h states: each type
// on both sides of the limit (a filter of 1 x 1 x 95 is exactly 48 KiB of
// f32), and 1 x 8 x 8 refused for c64 alone.
TEST(Convolve, ThreeDimensionalTilesUpTo48KiB) {
    const struct {
        ql_dtype type;
        Dims filter;
        ql_err code;
    } cases[] = {
        {f32, {1, 1, 95}, QL_SUCCESS},
        {f32, {1, 1, 96}, QL_ERR_NOT_SUPPORTED},
        {s32, {1, 1, 96}, QL_ERR_NOT_SUPPORTED},
        {u8, {1, 1, 125}, QL_SUCCESS},
        {f64, {1, 1, 47}, QL_SUCCESS},
        {f64, {1, 1, 48}, QL_ERR_NOT_SUPPORTED},
        {c32, {1, 8, 8}, QL_SUCCESS},
        {c64, {1, 8, 8}, QL_ERR_NOT_SUPPORTED},
        {c64, {1, 8, 7}, QL_SUCCESS},
        {c64, {5, 5, 5}, QL_SUCCESS},
        {c64, {1, 1, 23}, QL_SUCCESS},
        {c64, {1, 1, 24}, QL_ERR_NOT_SUPPORTED},
    };
    const Dims sd = {9, 10, 11};
    const std::vector<double> ones(9 * 10 * 11, 1.0);
    for (const auto &c : cases) {
        const std::string what = "type " + std::to_string(int(c.type)) + ", filter " +
                                 std::to_string(c.filter[0]) + " x " + std::to_string(c.filter[1]) +
                                 " x " + std::to_string(c.filter[2]);
        const dim_t taps = c.filter[0] * c.filter[1] * c.filter[2];
        const std::vector<double> f(size_t(taps), 1.0);
        Handle sd64 = hostArray<double>(ones, sd), fd64 = hostArray<double>(f, c.filter);
        Handle sig, filt, out;
        ASSERT_EQ(QL_SUCCESS, ql_cast(sig.out(), sd64, c.type));
        ASSERT_EQ(QL_SUCCESS, ql_cast(filt.out(), fd64, c.type));
        EXPECT_EQ(c.code, ql_convolve3(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_SPATIAL))
            << what << ": " << lastError();
        if (c.code != QL_SUCCESS) {
            EXPECT_EQ(nullptr, out.get()) << what;
        }
    }
}

// Refusals, each before anything is made, and nothing left behind.
TEST(Convolve, Refusals) {
    Handle sig = hostArray<float>(signalValues<float>(100 * 2, 1), {100, 2});
    Handle three = hostArray<float>(std::vector<float>(15, 1.f), {5, 3});
    Handle column = hostArray<float>(std::vector<float>(5, 1.f), {5});
    Handle one = hostArray<float>({1.f}, {1});
    Handle sig3 = hostArray<float>(std::vector<float>(300, 1.f), {100, 1, 3});
    Handle four = hostArray<float>(std::vector<float>(20, 1.f), {5, 4});
    Handle thirtyTwo = hostArray<float>(std::vector<float>(32, 1.f), {32});
    Handle cfilt = hostArray<CFloat>({CFloat{1, 1}}, {1});
    Handle out;
    size_t before = 0, after = 0;
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &before));
    // Batch extents 2 and 3: unsupported.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve1(out.out(), sig, three, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    EXPECT_NE(std::string::npos, lastError().find("convBT != CONVOLVE_BATCH_UNSUPPORTED"));
    // A broadcast pairing: only the frequency road takes it.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve1(out.out(), sig3, four, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    // A one-dimensional filter for a two-dimensional convolution.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve2(out.out(), sig, column, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    // Separable: the signal, then each filter.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve2_sep(out.out(), column, column, column, QL_CONV_DEFAULT));
    EXPECT_NE(std::string::npos, lastError().find("signalDims.ndims()>=2"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve2_sep(out.out(), one, column, sig, QL_CONV_DEFAULT));
    EXPECT_NE(std::string::npos, lastError().find("cfInfo.isVector()"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve2_sep(out.out(), column, three, sig, QL_CONV_DEFAULT));
    EXPECT_NE(std::string::npos, lastError().find("rfInfo.isVector()"));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              ql_convolve2_sep(out.out(), column, thirtyTwo, sig, QL_CONV_DEFAULT));
    // A complex filter for a real signal.
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE,
              ql_convolve1(out.out(), sig, cfilt, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    EXPECT_EQ(nullptr, out.get());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_convolve1(nullptr, sig, column, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &after));
    EXPECT_EQ(before, after) << "a refused call left buffers in use";
}

}  // namespace
