// Convolution through the frequency domain in both libraries, against the
// direct host convolution and the spatial road: every element type, one to
// three dimensions, both output modes, every batch kind (broadcasting
// included), odd and even lengths, a filter longer than the signal, views as
// operands, the automatic domain rule at its boundaries, fractional filters
// of integer signals, complex operands and the refusals.
#include "convolve_reference.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace apitest;
using namespace convref;

using FftEntry = ql_err (*)(ql_array *, const ql_array, const ql_array, const ql_conv_mode);
const FftEntry kFftEntries[4] = {nullptr, ql_fft_convolve1, ql_fft_convolve2, ql_fft_convolve3};
using Entry = ql_err (*)(ql_array *, const ql_array, const ql_array, const ql_conv_mode,
                         ql_conv_domain);
const Entry kSpatialEntries[4] = {nullptr, ql_convolve1, ql_convolve2, ql_convolve3};

size_t countOf(const Dims &d) {
    size_t n = 1;
    for (dim_t v : d) n *= size_t(v);
    return n;
}

// Taps that keep every sum well inside each type's range: small signed
// values for the signed and floating types, 0 to 2 for the unsigned ones
// and 0 or 1 for b8.
template <typename T>
std::vector<T> fftTaps(size_t n, int seed) {
    if constexpr (std::is_unsigned<T>::value || std::is_same<T, Bool8>::value) {
        std::vector<T> out(n);
        const int top = std::is_same<T, Bool8>::value ? 2 : 3;
        for (size_t i = 0; i < n; i++) out[i] = fromInt<T>(int((i * 3 + size_t(seed)) % top));
        return out;
    } else {
        return tapValues<T>(n, seed);
    }
}

struct Shape {
    int base;
    Dims s, f;
    bool broadcast;  // batch extents equal or 1, not all equal
};

// One of each batch pairing per number of dimensions (none, signal only,
// filter only, equal, broadcast), with odd and even lengths and, in one
// dimension, a filter longer than the signal.
const std::vector<Shape> kShapes = {
    {1, {10}, {3}, false},
    {1, {4}, {10}, false},
    {1, {7, 3}, {4}, false},
    {1, {9}, {5, 2}, false},
    {1, {8, 2, 2}, {3, 2, 2}, false},
    {1, {6, 1, 3}, {3, 2}, true},
    {2, {9, 7}, {3, 3}, false},
    {2, {6, 5, 2}, {3, 3}, false},
    {2, {5, 6}, {2, 3, 2}, false},
    {2, {5, 4, 2}, {3, 2, 2}, false},
    {2, {6, 5, 1, 2}, {3, 3, 2}, true},
    {3, {5, 4, 3}, {3, 2, 2}, false},
    {3, {4, 3, 3}, {2, 2, 2, 2}, false},
    {3, {4, 4, 3, 2}, {2, 3, 2, 2}, false},
};

std::string describe(const Shape &sh, bool expand) {
    std::string d = std::to_string(sh.base) + "-D signal";
    for (dim_t v : sh.s) d += " " + std::to_string(v);
    d += ", filter";
    for (dim_t v : sh.f) d += " " + std::to_string(v);
    return d + (expand ? ", expand" : ", default");
}

template <typename T>
class FftConvolveTyped : public ::testing::Test {};
TYPED_TEST_SUITE(FftConvolveTyped, AllHostTypes);

// Every shape in both modes equals the direct convolution (integer results
// truncated and limited as the spatial road stores them, on the packed and
// the broadcasting road alike) and, where the spatial road takes the kind,
// the spatial result.
TYPED_TEST(FftConvolveTyped, MatchesReferenceAndSpatialRoad) {
    using T = TypeParam;
    for (const Shape &sh : kShapes) {
        const std::vector<T> s = signalValues<T>(countOf(sh.s), 3);
        const std::vector<T> f = fftTaps<T>(countOf(sh.f), 1);
        Handle sig = hostArray<T>(s, sh.s), filt = hostArray<T>(f, sh.f);
        for (bool expand : {false, true}) {
            const std::string what = describe(sh, expand);
            const ql_conv_mode mode = expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT;
            Handle out;
            ASSERT_EQ(QL_SUCCESS, kFftEntries[sh.base](out.out(), sig, filt, mode))
                << what << ": " << lastError();
            Dims od;
            const std::vector<T> expected = reference(s, sh.s, f, sh.f, sh.base, expand, od);
            ASSERT_EQ(od, dimsOf(out)) << what;
            const std::vector<T> got = readBack<T>(out);
            expectNear(expected, got, what);
            if (sh.broadcast) continue;
            Handle spatial;
            ASSERT_EQ(QL_SUCCESS,
                      kSpatialEntries[sh.base](spatial.out(), sig, filt, mode, QL_CONV_SPATIAL))
                << what << ": " << lastError();
            expectNear(readBack<T>(spatial), got, what + " against the spatial road");
        }
    }
}

// The filter keeps its fractional taps for an integer signal on every road:
// 0.5 taps on an s32 signal of even values give half the integer sums, in
// the frequency domain as in the spatial one, and in automatic mode on both
// sides of the filter length where the road changes (128 and 129 taps).
TEST(FftConvolve, FractionalFilterOfIntegerSignal) {
    std::vector<int> s(300);
    for (size_t i = 0; i < s.size(); i++) s[i] = 2 * int(i % 7) - 4;
    Handle sig = hostArray<int>(s, {300});
    for (dim_t taps : {5, 128, 129}) {
        const std::vector<float> f(size_t(taps), 0.5f);
        Handle filt = hostArray<float>(f, {taps});
        Dims od;
        const std::vector<int> expected = reference(s, {300}, f, {taps}, 1, false, od);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(out.out(), sig, filt, QL_CONV_DEFAULT))
            << lastError();
        EXPECT_EQ(expected, readBack<int>(out)) << taps << " taps, frequency domain";
        ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig, filt, QL_CONV_DEFAULT, QL_CONV_AUTO))
            << lastError();
        EXPECT_EQ(expected, readBack<int>(out)) << taps << " taps, automatic";
    }
    // The broadcasting road keeps them too.
    Handle sig3 = hostArray<int>(std::vector<int>(30, 2), {10, 1, 3});
    Handle halves = hostArray<float>(std::vector<float>(6, 0.5f), {3, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(out.out(), sig3, halves, QL_CONV_EXPAND)) << lastError();
    ASSERT_EQ((Dims{12, 2, 3, 1}), dimsOf(out));
    const std::vector<int> got = readBack<int>(out);
    // Full-convolution samples 0 to 2 of a run of 2s with three 0.5 taps:
    // 1, 2, 3.
    EXPECT_EQ(1, got[0]);
    EXPECT_EQ(2, got[1]);
    EXPECT_EQ(3, got[2]);
}

// Integer results are truncated toward zero and held to the type's range,
// as the spatial road holds them.
TEST(FftConvolve, IntegerResultsTruncateAndSaturate) {
    Handle sig = hostArray<unsigned char>({200, 100, 0}, {3});
    Handle filt = hostArray<float>({1.5f, 1.f}, {2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(out.out(), sig, filt, QL_CONV_EXPAND)) << lastError();
    // 300, 350, 100 and 0.
    EXPECT_EQ((std::vector<unsigned char>{255, 255, 100, 0}), readBack<unsigned char>(out));
    Handle ssig = hostArray<short>({-30000, 10, 3}, {3});
    Handle fifth = hostArray<float>({2.f, 0.2f}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(out.out(), ssig, fifth, QL_CONV_EXPAND)) << lastError();
    // -60000, 20 - 6000, 6 + 2 and 0.6.
    EXPECT_EQ((std::vector<short>{-32768, -5980, 8, 0}), readBack<short>(out));
}

// One integer rule on every road: the packed road (batches paired one to
// one), the broadcasting road, the spatial domain and the automatic choice
// of ql_convolve1 all take a result within 1/64 + |v| / 2^17 (at most 1/4)
// of an integer as that integer, then truncate toward zero and saturate. Each case gives
// the full convolution of one batch, the same for every batch.
TEST(FftConvolve, OneIntegerRuleOnEveryRoad) {
    struct Case {
        const char *what;
        ql_dtype type;
        std::vector<double> signal, taps, want;
    } cases[] = {
        {"u8 200s by 0.75s", u8, {200, 200, 200, 200}, {0.75, 0.75}, {150, 255, 255, 255, 150}},
        {"s32 1s by 0.8s", s32, {1, 1, 1}, {0.8, 0.8}, {0, 1, 1, 0}},
        {"s32 -1s by 0.8s", s32, {-1, -1, -1}, {0.8, 0.8}, {0, -1, -1, 0}},
        {"s16 whole sums", s16, {3, -7, 11, 5}, {2, -1, 4}, {6, -17, 41, -29, 39, 20}},
        {"u16 beyond the top", u16, {60000, 1}, {1.5, 0.25}, {65535, 15001, 0}},
        {"b8 sums", b8, {1, 1, 1}, {0.6, 0.6}, {0, 1, 1, 0}},
        // 52.997 and -52.997 lie within 0.0160 of 53; 52.97 does not.
        {"u8 just below an integer", u8, {53, 0, 0}, {0.99995}, {53, 0, 0}},
        {"s16 just above a negative integer", s16, {-53, 0}, {0.99995}, {-53, 0}},
        {"u8 further below an integer", u8, {53}, {0.9995}, {52}},
        // 99.985 lies within 1/64 + 100 / 2^17 = 0.0164 of 100, 99.98 not.
        {"s32 within the slack's growth", s32, {100, 100}, {0.99985}, {100, 100}},
        {"s32 past the slack", s32, {100}, {0.9998}, {99}},
        // The slack stops growing at 1/4: 39999.7 lies 0.3 below 40000.
        {"s32 slack held at a quarter", s32, {40000, 0}, {0.9999925}, {39999, 0}},
    };
    for (const Case &c : cases) {
        const dim_t n = dim_t(c.signal.size()), m = dim_t(c.taps.size());
        // Two copies of the signal along dimension 1, and two of the filter
        // along dimension 2 (the broadcasting road) or 1 (one to one).
        std::vector<double> sig2(c.signal), taps2(c.taps);
        sig2.insert(sig2.end(), c.signal.begin(), c.signal.end());
        taps2.insert(taps2.end(), c.taps.begin(), c.taps.end());
        Handle sd, sig, one, filt, paired, broadcastFilt;
        const dim_t sdims[3] = {n, 2, 1}, fdims[3] = {m, 1, 2}, pdims[2] = {m, 2}, tdims[1] = {m};
        ASSERT_EQ(QL_SUCCESS, ql_create_array(sd.out(), sig2.data(), 3, sdims, f64));
        ASSERT_EQ(QL_SUCCESS, ql_cast(sig.out(), sd, c.type));
        ASSERT_EQ(QL_SUCCESS, ql_create_array(filt.out(), taps2.data(), 1, tdims, f64));
        ASSERT_EQ(QL_SUCCESS, ql_create_array(paired.out(), taps2.data(), 2, pdims, f64));
        ASSERT_EQ(QL_SUCCESS, ql_create_array(broadcastFilt.out(), taps2.data(), 3, fdims, f64));
        struct Road {
            const char *name;
            std::function<ql_err(ql_array *)> run;
            dim_t batches;
        } roads[] = {
            {"packed, one filter",
             [&](ql_array *o) { return ql_fft_convolve1(o, sig, filt, QL_CONV_EXPAND); }, 2},
            {"packed, paired",
             [&](ql_array *o) { return ql_fft_convolve1(o, sig, paired, QL_CONV_EXPAND); }, 2},
            {"broadcast",
             [&](ql_array *o) { return ql_fft_convolve1(o, sig, broadcastFilt, QL_CONV_EXPAND); },
             4},
            {"spatial",
             [&](ql_array *o) {
                 return ql_convolve1(o, sig, filt, QL_CONV_EXPAND, QL_CONV_SPATIAL);
             },
             2},
            {"frequency domain of ql_convolve1",
             [&](ql_array *o) { return ql_convolve1(o, sig, filt, QL_CONV_EXPAND, QL_CONV_FREQ); },
             2},
            {"automatic, broadcast",
             [&](ql_array *o) {
                 return ql_convolve1(o, sig, broadcastFilt, QL_CONV_EXPAND, QL_CONV_AUTO);
             },
             4},
        };
        for (const Road &r : roads) {
            const std::string what = std::string(c.what) + ", " + r.name;
            Handle out, wide;
            ASSERT_EQ(QL_SUCCESS, r.run(out.out())) << what << ": " << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_cast(wide.out(), out, f64));
            const std::vector<double> got = readBack<double>(wide);
            ASSERT_EQ(c.want.size() * size_t(r.batches), got.size()) << what;
            for (size_t i = 0; i < got.size(); i++)
                EXPECT_EQ(c.want[i % c.want.size()], got[i]) << what << ": element " << i;
        }
    }
}

// Complex operands take the generic road and keep their imaginary parts; a
// real filter of a complex signal is promoted; one element by one element
// is their product; views are read through their offsets and strides.
TEST(FftConvolve, ComplexOperandsAndViews) {
    const std::vector<CFloat> s = signalValues<CFloat>(9 * 2, 2);
    const std::vector<CFloat> f = tapValues<CFloat>(4, 1);
    Handle sig = hostArray<CFloat>(s, {9, 2}), filt = hostArray<CFloat>(f, {4});
    Handle out;
    for (bool expand : {false, true}) {
        ASSERT_EQ(QL_SUCCESS,
                  ql_fft_convolve1(out.out(), sig, filt, expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT))
            << lastError();
        Dims od;
        expectNear(reference(s, {9, 2}, f, {4}, 1, expand, od), readBack<CFloat>(out),
                   expand ? "c32, expand" : "c32");
    }
    const std::vector<CDouble> sd = signalValues<CDouble>(6 * 5, 1);
    const std::vector<float> ff = tapValues<float>(6, 2);
    Handle sigd = hostArray<CDouble>(sd, {6, 5}), filtf = hostArray<float>(ff, {3, 2});
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve2(out.out(), sigd, filtf, QL_CONV_DEFAULT)) << lastError();
    Dims od;
    expectNear(reference(sd, {6, 5}, ff, {3, 2}, 2, false, od), readBack<CDouble>(out),
               "c64 with an f32 filter");
    Handle one = hostArray<CFloat>({CFloat{2, 1}}, {1}),
           other = hostArray<CFloat>({CFloat{3, -1}}, {1});
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(out.out(), one, other, QL_CONV_DEFAULT)) << lastError();
    expectNear(std::vector<CFloat>{CFloat{7, 1}}, readBack<CFloat>(out), "one by one");

    // A signal and a filter cut from larger matrices: offsets and row strides.
    const std::vector<float> big = signalValues<float>(11 * 8, 4);
    Handle parent = hostArray<float>(big, {11, 8});
    Handle sigView = viewOf<float>(parent, {{2, 9, 1}, {1, 6, 1}});
    Handle filtView = viewOf<float>(parent, {{0, 2, 1}, {5, 7, 1}});
    const std::vector<float> sv = gather<float>(big, 2 + 11, {8, 6}, {1, 11});
    const std::vector<float> fv = gather<float>(big, 5 * 11, {3, 3}, {1, 11});
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve2(out.out(), sigView, filtView, QL_CONV_EXPAND))
        << lastError();
    expectNear(reference(sv, {8, 6}, fv, {3, 3}, 2, true, od), readBack<float>(out), "views, 2-D");
    // A column of the parent as the filter of every signal column.
    Handle colView = viewOf<float>(parent, {{3, 7, 1}, {2, 2, 1}});
    const std::vector<float> cv = gather<float>(big, 3 + 2 * 11, {5}, {1});
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(out.out(), sigView, colView, QL_CONV_DEFAULT))
        << lastError();
    expectNear(reference(sv, {8, 6}, cv, {5}, 1, false, od), readBack<float>(out), "views, 1-D");
}

// The automatic domain at its boundaries gives the direct convolution on
// whichever road it takes, in both libraries; the frequency domain on
// request too.
TEST(FftConvolve, AutomaticDomain) {
    const std::vector<float> s = signalValues<float>(40 * 30, 1);
    Handle sig = hostArray<float>(s, {40, 30});
    for (const Dims &f : std::vector<Dims>{
             {5, 7}, {7, 5}, {1, 9}, {3, 17}, {18, 3}, {5, 4}, {6, 6}, {17, 17}, {3, 3, 2, 5}}) {
        const std::vector<float> taps = tapValues<float>(countOf(f), 2);
        Handle filt = hostArray<float>(taps, f);
        Dims od;
        const std::vector<float> expected = reference(s, {40, 30}, taps, f, 2, false, od);
        for (ql_conv_domain domain : {QL_CONV_AUTO, QL_CONV_FREQ}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_convolve2(out.out(), sig, filt, QL_CONV_DEFAULT, domain))
                << f[0] << " x " << f[1] << ": " << lastError();
            EXPECT_EQ(od, dimsOf(out));
            expectNear(expected, readBack<float>(out),
                       std::to_string(f[0]) + " x " + std::to_string(f[1]));
        }
    }
    // Broadcast batches and ten filter slices in one dimension, 1 x 1 x 6 in
    // three.
    const std::vector<float> s3 = signalValues<float>(100 * 3, 2);
    Handle sig3 = hostArray<float>(s3, {100, 1, 3});
    const std::vector<float> four = tapValues<float>(20, 1);
    Handle filt4 = hostArray<float>(four, {5, 4});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig3, filt4, QL_CONV_EXPAND, QL_CONV_AUTO))
        << lastError();
    Dims od;
    expectNear(reference(s3, {100, 1, 3}, four, {5, 4}, 1, true, od), readBack<float>(out),
               "broadcast");
    EXPECT_EQ((Dims{104, 4, 3, 1}), dimsOf(out));
    const std::vector<float> s1 = signalValues<float>(100, 1);
    Handle sig1 = hostArray<float>(s1, {100});
    const std::vector<float> ten = tapValues<float>(50, 3);
    Handle filt10 = hostArray<float>(ten, {5, 10});
    ASSERT_EQ(QL_SUCCESS, ql_convolve1(out.out(), sig1, filt10, QL_CONV_DEFAULT, QL_CONV_AUTO))
        << lastError();
    expectNear(reference(s1, {100}, ten, {5, 10}, 1, false, od), readBack<float>(out),
               "ten filter slices");
    const std::vector<double> vol = signalValues<double>(9 * 8 * 7, 1);
    const std::vector<double> six = tapValues<double>(6, 1);
    Handle sigv = hostArray<double>(vol, {9, 8, 7}), filt6 = hostArray<double>(six, {1, 1, 6});
    ASSERT_EQ(QL_SUCCESS, ql_convolve3(out.out(), sigv, filt6, QL_CONV_EXPAND, QL_CONV_AUTO))
        << lastError();
    expectNear(reference(vol, {9, 8, 7}, six, {1, 1, 6}, 3, true, od), readBack<double>(out),
               "1 x 1 x 6");
}

// The direct full convolution of one row, window taken as the mode says,
// stored as each type stores its sums.
template <typename T>
std::vector<T> directRow(const std::vector<T> &s, const std::vector<float> &f, bool expand) {
    const dim_t ns = dim_t(s.size()), nf = dim_t(f.size());
    const dim_t n = expand ? ns + nf - 1 : ns, start = expand ? 0 : nf / 2;
    std::vector<T> result(static_cast<size_t>(n));
    for (dim_t p = 0; p < n; p++) {
        double sum = 0;
        const dim_t full = p + start;
        const dim_t lo = full - ns + 1 > 0 ? full - ns + 1 : 0, hi = full < nf ? full : nf - 1;
        for (dim_t t = lo; t <= hi; t++) sum += double(f[size_t(t)]) * double(s[size_t(full - t)]);
        result[size_t(p)] = fromSum<T>(cd(sum, 0), true);
    }
    return result;
}

struct LongRow {
    dim_t s, f;
    bool filterView;  // the taps every second element of a longer row
};

// Single rows whose packed length is 2^16 and more, which the transforms
// take in several passes, equal the direct convolution and the same row
// convolved as one of a batch of two: a length of 2^16, 2^17 with an odd
// signal and a short filter, and a filter read through a stride.
template <typename T>
void checkLongRows() {
    const std::vector<LongRow> rows = {
        {130000, 300, false}, {200001, 7, false}, {131071, 1024, true}};
    for (const LongRow &r : rows) {
        const std::vector<T> s = signalValues<T>(size_t(r.s), 2);
        const std::vector<float> f = tapValues<float>(size_t(r.f), 3);
        std::vector<T> twice(s);
        twice.insert(twice.end(), s.begin(), s.end());
        std::vector<float> spread(size_t(2 * r.f), 99.f);
        for (size_t i = 0; i < f.size(); i++) spread[2 * i] = f[i];
        Handle sig = hostArray<T>(s, {r.s}), pair = hostArray<T>(twice, {r.s, 2});
        Handle parent = hostArray<float>(spread, {2 * r.f});
        Handle filt = r.filterView ? viewOf<float>(parent, {{0, double(2 * r.f - 2), 2}})
                                   : hostArray<float>(f, {r.f});
        for (bool expand : {false, true}) {
            const std::string what = std::string(typeid(T).name()) + ", signal " +
                                     std::to_string(r.s) + ", filter " + std::to_string(r.f) +
                                     (expand ? ", expand" : ", default");
            const ql_conv_mode mode = expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT;
            Handle one, two;
            ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(one.out(), sig, filt, mode))
                << what << ": " << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(two.out(), pair, filt, mode))
                << what << ": " << lastError();
            const std::vector<T> got = readBack<T>(one);
            expectNear(directRow(s, f, expand), got, what);
            std::vector<T> first = readBack<T>(two);
            first.resize(got.size());
            expectNear(first, got, what + " against a batch of two");
        }
    }
}

TEST(FftConvolve, LongSingleRows) {
    checkLongRows<float>();
    checkLongRows<double>();
    checkLongRows<int>();
}

// Refusals: pairings that fit in no way, too few dimensions, empty
// operands, a complex filter of a real signal; each leaves out untouched
// and nothing behind. Any mode other than 1 keeps the signal's size.
TEST(FftConvolve, RefusalsAndModes) {
    Handle sig = hostArray<float>(signalValues<float>(100 * 2, 1), {100, 2});
    Handle three = hostArray<float>(std::vector<float>(15, 1.f), {5, 3});
    Handle column = hostArray<float>(std::vector<float>(5, 1.f), {5});
    Handle cfilt = hostArray<CFloat>({CFloat{1, 1}}, {1});
    Handle empty;
    const dim_t none[1] = {0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, none, f32));
    Handle out;
    size_t before = 0, after = 0;
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &before));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_fft_convolve1(out.out(), sig, three, QL_CONV_DEFAULT));
    EXPECT_NE(std::string::npos, lastError().find("convBT != CONVOLVE_BATCH_UNSUPPORTED"))
        << lastError();
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_fft_convolve2(out.out(), sig, column, QL_CONV_DEFAULT));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_fft_convolve1(out.out(), empty, column, QL_CONV_DEFAULT));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_fft_convolve1(out.out(), sig, empty, QL_CONV_DEFAULT));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_fft_convolve1(out.out(), sig, cfilt, QL_CONV_DEFAULT));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_fft_convolve1(nullptr, sig, column, QL_CONV_DEFAULT));
    EXPECT_EQ(nullptr, out.get());
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &after));
    EXPECT_EQ(before, after) << "a refused call left buffers in use";
    for (int mode : {2, -1}) {
        ASSERT_EQ(QL_SUCCESS,
                  ql_fft_convolve1(out.out(), sig, column, static_cast<ql_conv_mode>(mode)));
        EXPECT_EQ((Dims{100, 2, 1, 1}), dimsOf(out));
    }
}

}  // namespace
