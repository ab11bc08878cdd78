// The histogram and its equalisation in both libraries against host
// references: every accepted type, values at and beyond the bin edges,
// stacks, slices larger than one block, views, the bin-count limits, and the
// equalisation of integer and float images, constant ones included.
#include "../api_test_util.hpp"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace apitest;

// The bin of v as the library bins it: single precision (double for double
// input), toward zero, clamped into 0 .. nbins - 1.
template <typename T>
int hostBin(T v, unsigned nbins, double minval, double maxval) {
    const float lo = float(minval), hi = float(maxval);
    const float step = (hi - lo) / float(nbins);
    double t;
    if constexpr (std::is_same_v<T, double>)
        t = (v - double(lo)) / double(step);
    else
        t = double((float(v) - lo) / step);
    if (std::isnan(t)) return 0;
    t = std::trunc(t);
    if (t < 0) return 0;
    if (t >= double(nbins)) return int(nbins) - 1;
    return int(t);
}

template <typename T>
std::vector<unsigned> hostHistogram(const std::vector<T> &in, dim_t perSlice, unsigned nbins,
                                    double minval, double maxval) {
    const size_t slices = in.size() / size_t(perSlice);
    std::vector<unsigned> out(slices * nbins, 0);
    for (size_t s = 0; s < slices; ++s)
        for (dim_t i = 0; i < perSlice; ++i)
            ++out[s * nbins +
                  size_t(hostBin(in[s * size_t(perSlice) + size_t(i)], nbins, minval, maxval))];
    return out;
}

template <typename T>
std::vector<unsigned> histogramOf(ql_array a, unsigned nbins, double lo, double hi,
                                  std::vector<dim_t> wantDims) {
    Handle out;
    EXPECT_EQ(QL_SUCCESS, ql_histogram(out.out(), a, nbins, lo, hi));
    wantDims.resize(4, 1);
    EXPECT_EQ(wantDims, dimsOf(out));
    ql_dtype type = f32;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(u32, type);
    return readBack<unsigned>(out);
}

TEST(Histogram, ValuesAtAndBeyondTheEdges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, int>> cases = {{0, 0},  {9.99f, 9}, {10, 9},     {25, 9},
                                                      {-3, 0}, {-0.5f, 0}, {nan, 0},    {4.999f, 4},
                                                      {5, 5},  {1e9f, 9},  {-1e30f, 0}, {1e30f, 9}};
    for (const auto &c : cases) {
        Handle f = hostArray(std::vector<float>{c.first}, {1});
        Handle d = hostArray(std::vector<double>{double(c.first)}, {1});
        for (ql_array a : {f.get(), d.get()}) {
            std::vector<unsigned> want(10, 0);
            want[size_t(c.second)] = 1;
            EXPECT_EQ(want, histogramOf<float>(a, 10, 0, 10, {10})) << c.first;
        }
    }
    // The same values (and infinities) in runs long enough for the eight
    // lanes of a CPU device's single-precision chunks, in every lane, with
    // a tail; a range that is no power of two apart rounds its step.
    std::vector<float> many;
    for (size_t i = 0; i < 1003; ++i) {
        const float v = cases[(i * 5) % cases.size()].first;
        many.push_back(i % 13 == 7   ? std::numeric_limits<float>::infinity()
                       : i % 17 == 3 ? -std::numeric_limits<float>::infinity()
                                     : v);
    }
    Handle longRun = hostArray(many, {dim_t(many.size())});
    EXPECT_EQ(hostHistogram(many, dim_t(many.size()), 10, 0, 10),
              histogramOf<float>(longRun, 10, 0, 10, {10}));
    EXPECT_EQ(hostHistogram(many, dim_t(many.size()), 7, -0.3, 9.7),
              histogramOf<float>(longRun, 7, -0.3, 9.7, {7}));
    // Double input bins in double: 0.99999999 stays below 1.
    Handle d = hostArray(std::vector<double>{0.99999999, 0.9999999, 1.0}, {3});
    EXPECT_EQ((std::vector<unsigned>{2, 1}), histogramOf<double>(d, 2, 0, 2, {2}));
    // An empty range: the step is 0, values above it in the last bin.
    Handle e = hostArray(std::vector<float>{1, 2, 3, 0}, {4});
    EXPECT_EQ((std::vector<unsigned>{3, 0, 1}), histogramOf<float>(e, 3, 2, 2, {3}));
    // A reversed range: bin 0 holds the values above minval.
    Handle r = hostArray(std::vector<float>{9.5f, 5.5f, 0.5f, 11}, {4});
    EXPECT_EQ((std::vector<unsigned>{2, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
              histogramOf<float>(r, 10, 10, 0, {10}));
}

template <typename T>
void expectHistogramOfType(unsigned seed) {
    // 70 x 70 slices (more than one block each), a stack of 3 x 2.
    const dim_t d0 = 70, d1 = 70, d2 = 3, d3 = 2;
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-20, 140);
    std::vector<T> in(size_t(d0 * d1 * d2 * d3));
    for (T &v : in) {
        int x = dist(gen);
        if (std::is_unsigned_v<T> && x < 0) x = -x;
        if constexpr (std::is_same_v<T, Bool8>)
            v = Bool8{static_cast<unsigned char>(x & 1)};
        else
            v = T(x);
    }
    const double lo = 0, hi = 100;
    const unsigned nbins = 37;
    Handle a = hostArray(in, {d0, d1, d2, d3});
    const std::vector<unsigned> got = histogramOf<T>(a, nbins, lo, hi, {nbins, 1, d2, d3});
    std::vector<unsigned> want;
    if constexpr (std::is_same_v<T, Bool8>) {
        std::vector<unsigned char> raw(in.size());
        for (size_t i = 0; i < in.size(); ++i) raw[i] = in[i].v;
        want = hostHistogram(raw, d0 * d1, nbins, lo, hi);
    } else {
        want = hostHistogram(in, d0 * d1, nbins, lo, hi);
    }
    EXPECT_EQ(want, got) << dtypeOf<T>();
}

TEST(Histogram, EveryAcceptedTypeAgainstTheHostReference) {
    expectHistogramOfType<Bool8>(1);
    expectHistogramOfType<unsigned char>(2);
    expectHistogramOfType<short>(3);
    expectHistogramOfType<unsigned short>(4);
    expectHistogramOfType<int>(5);
    expectHistogramOfType<unsigned>(6);
    expectHistogramOfType<float>(7);
    expectHistogramOfType<double>(8);
    expectHistogramOfType<long long>(9);
    expectHistogramOfType<unsigned long long>(10);
}

TEST(Histogram, EveryByteOnceAndLargeSlices) {
    std::vector<unsigned char> bytes(256);
    for (int i = 0; i < 256; ++i) bytes[size_t(i)] = static_cast<unsigned char>(i);
    Handle a = hostArray(bytes, {16, 16});
    EXPECT_EQ(std::vector<unsigned>(256, 1), histogramOf<unsigned char>(a, 256, 0, 255, {256}));
    // A million elements of one slice, over many blocks.
    std::vector<float> big(1000 * 1000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = float(i % 1000) / 10;
    Handle b = hostArray(big, {1000, 1000});
    const std::vector<unsigned> got = histogramOf<float>(b, 4000, 0, 100, {4000});
    EXPECT_EQ(hostHistogram(big, 1000 * 1000, 4000, 0, 100), got);
}

// The counts of every d0 x d1 slice (d2 of them) of bytes: random bytes, or
// runs of one value, where neighbouring pixels fall in one bin. The sizes
// reach slices shorter than one wide read, tails past the last one, and
// slices of many chunks; a view of rows r0 .. r1 of a taller parent counts
// through its row stride, its chunks starting mid-column. On a CPU device
// the last chunk of a slice writes its column, but where 40 slices of 4000
// bins take more totals than it keeps, and the chunks add into zeros.
struct ByteCase {
    dim_t d0, d1, d2;
    bool runs;
    unsigned nbins;
    dim_t viewFirst, viewLast;  // rows of the parent (d0 of its own); -1: no view
};

TEST(Histogram, BytesOfEverySliceLengthRunsAndViews) {
    const std::vector<ByteCase> cases = {
        {1, 1, 1, false, 256, -1, -1},       {15, 1, 1, false, 256, -1, -1},
        {16, 1, 1, true, 256, -1, -1},       {17, 1, 2, false, 7, -1, -1},
        {33, 3, 1, true, 256, -1, -1},       {1000, 1003, 1, false, 256, -1, -1},
        {1000, 1003, 1, true, 4000, -1, -1}, {600, 500, 2, true, 256, -1, -1},
        {310, 397, 1, false, 256, 3, 305},   {310, 397, 2, true, 100, 1, 308},
        {9, 5, 40, false, 4000, -1, -1},
    };
    for (const ByteCase &c : cases) {
        std::mt19937 gen(unsigned(c.d0 * 7 + c.d1));
        std::vector<unsigned char> bytes(size_t(c.d0 * c.d1 * c.d2));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(c.runs ? (i / 37) * 11 : gen());
        const bool isView = c.viewFirst >= 0;
        const dim_t r0 = isView ? c.viewFirst : 0, r1 = isView ? c.viewLast : c.d0 - 1;
        Handle whole = hostArray(bytes, {c.d0, c.d1, c.d2});
        Handle view = viewOf<unsigned char>(
            whole,
            {{double(r0), double(r1), 1}, {0, double(c.d1 - 1), 1}, {0, double(c.d2 - 1), 1}});
        std::vector<unsigned char> dense;
        for (dim_t z = 0; z < c.d2; ++z)
            for (dim_t y = 0; y < c.d1; ++y)
                for (dim_t x = r0; x <= r1; ++x)
                    dense.push_back(bytes[size_t(x + c.d0 * (y + c.d1 * z))]);
        const dim_t perSlice = (r1 - r0 + 1) * c.d1;
        const ql_array counted = isView ? view.get() : whole.get();
        EXPECT_EQ(hostHistogram(dense, perSlice, c.nbins, 0, 255),
                  histogramOf<unsigned char>(counted, c.nbins, 0, 255, {c.nbins, 1, c.d2}))
            << c.d0 << " x " << c.d1 << " x " << c.d2 << (c.runs ? " runs" : " random") << ", "
            << c.nbins << " bins, view " << c.viewFirst << " .. " << c.viewLast;
    }
}

TEST(Histogram, AViewCountsOnlyItsElements) {
    std::vector<float> m(20 * 20);
    for (size_t i = 0; i < m.size(); ++i) m[i] = float(i % 17);
    Handle whole = hostArray(m, {20, 20});
    Handle view = viewOf<float>(whole, {{3, 12, 1}, {1, 19, 2}});
    std::vector<float> dense;
    for (int c = 1; c <= 19; c += 2)
        for (int r = 3; r <= 12; ++r) dense.push_back(m[size_t(r + 20 * c)]);
    EXPECT_EQ(hostHistogram(dense, dim_t(dense.size()), 17, 0, 17),
              histogramOf<float>(view, 17, 0, 17, {17}));
}

TEST(Histogram, BinCountsAndTypesRefused) {
    Handle a = hostArray(std::vector<float>{1, 2, 3}, {3}), out;
    EXPECT_EQ(QL_SUCCESS, ql_histogram(out.out(), a, 4000, 0, 3));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_histogram(out.out(), a, 4001, 0, 3));
    EXPECT_NE(std::string::npos, lastError().find("(nbins<=kernel::MAX_BINS)"));
    EXPECT_EQ(nullptr, out.get());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_histogram(out.out(), a, 0, 0, 3));
    Handle c = hostArray(std::vector<CFloat>(3), {3});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_histogram(out.out(), c, 10, 0, 3));
}

// An empty image gives each of its slices zero counts, and a slice of any
// extents, past what a kernel counts, is no refusal when it is empty.
TEST(Histogram, EmptyImagesCountNothing) {
    struct Case {
        std::vector<dim_t> in, out;
    };
    const dim_t huge = dim_t(1) << 40;
    const std::vector<Case> cases = {
        {{0, 5, 3, 1}, {7, 1, 3, 1}},
        {{4, 0, 2, 2}, {7, 1, 2, 2}},
        {{4, huge, 0, 1}, {7, 1, 0, 1}},
    };
    for (const Case &c : cases) {
        for (ql_dtype type : {f32, u8}) {
            Handle a, out;
            ASSERT_EQ(QL_SUCCESS, ql_create_handle(a.out(), 4, c.in.data(), type));
            ASSERT_EQ(QL_SUCCESS, ql_histogram(out.out(), a, 7, 0, 1)) << lastError();
            EXPECT_EQ(c.out, dimsOf(out));
            const std::vector<unsigned> counts = readBack<unsigned>(out);
            EXPECT_EQ(std::vector<unsigned>(counts.size(), 0u), counts);
        }
    }
}

// The equalised value of v by the single-precision cumulative counts cdf:
// (cdf[v] - cdf[0]) (n - 1) / (cdf[n - 1] - cdf[0]), in double precision,
// rounded to single precision.
float equalisedValue(const std::vector<float> &cdf, size_t v) {
    return float((double(cdf[v]) - double(cdf.front())) * double(cdf.size() - 1) /
                 (double(cdf.back()) - double(cdf.front())));
}

// The equalised image as the library computes it.
template <typename T>
std::vector<T> hostEqualised(const std::vector<T> &in, const std::vector<unsigned> &hist) {
    std::vector<float> cdf(hist.size());
    float run = 0;
    for (size_t i = 0; i < hist.size(); ++i) cdf[i] = run += float(hist[i]);
    std::vector<T> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = T(equalisedValue(cdf, size_t(in[i])));
    return out;
}

template <typename T>
void expectEqualised(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(10, 200);
    std::vector<T> in(32 * 24);
    for (T &v : in) v = T(dist(gen));
    in[0] = T(0);
    Handle a = hostArray(in, {32, 24}), hist, out;
    ASSERT_EQ(QL_SUCCESS, ql_histogram(hist.out(), a, 256, 0, 255));
    ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), a, hist));
    EXPECT_EQ((std::vector<dim_t>{32, 24, 1, 1}), dimsOf(out));
    const std::vector<T> got = readBack<T>(out);
    EXPECT_EQ(hostEqualised(in, readBack<unsigned>(hist)), got) << dtypeOf<T>();
    EXPECT_EQ(T(0), got[0]);
}

TEST(HistEqual, EveryAcceptedTypeAgainstTheHostReference) {
    expectEqualised<unsigned char>(1);
    expectEqualised<short>(2);
    expectEqualised<unsigned short>(3);
    expectEqualised<int>(4);
    expectEqualised<unsigned>(5);
    expectEqualised<long long>(6);
    expectEqualised<unsigned long long>(7);
    expectEqualised<float>(8);
    expectEqualised<double>(9);
}

// The equalised image as the library's own cumulative sum and conversion
// give it: counts totalling beyond what a float holds exactly, and tables
// whose values pass the image type's range, convert as the device does.
template <typename T>
std::vector<T> libraryEqualised(const std::vector<T> &in, ql_array hist) {
    Handle counts, cdfArray;
    EXPECT_EQ(QL_SUCCESS, ql_cast(counts.out(), hist, f32));
    EXPECT_EQ(QL_SUCCESS, ql_accum(cdfArray.out(), counts, 0));
    const std::vector<float> cdf = readBack<float>(cdfArray);
    std::vector<float> values(cdf.size());
    for (size_t i = 0; i < cdf.size(); ++i) values[i] = equalisedValue(cdf, i);
    Handle floats = hostArray(values, {dim_t(values.size())}), converted;
    EXPECT_EQ(QL_SUCCESS, ql_cast(converted.out(), floats, dtypeOf<T>()));
    const std::vector<T> table = readBack<T>(converted);
    std::vector<T> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = table[size_t(in[i])];
    return out;
}

template <typename T>
void expectEqualisedBy(const std::vector<unsigned> &counts, const char *what) {
    std::vector<T> in(40 * 30);
    for (size_t i = 0; i < in.size(); ++i) in[i] = T((i * 7) % 256);
    Handle a = hostArray(in, {40, 30}), out;
    Handle hist = hostArray(counts, {dim_t(counts.size())});
    ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), a, hist)) << what;
    EXPECT_EQ(libraryEqualised(in, hist), readBack<T>(out)) << what << ", " << dtypeOf<T>();
}

TEST(HistEqual, LargeCountsAndTablesBeyondTheType) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<unsigned> big(1u << 20, 1u << 28);
    std::vector<unsigned> large(256);
    for (unsigned &c : large) c = big(gen) | 1u;
    expectEqualisedBy<unsigned char>(large, "counts far beyond 2^24");
    expectEqualisedBy<float>(large, "counts far beyond 2^24");
    // Most counts in the first bins: the table reaches n - 1 = 299 at
    // small values, past the largest u8.
    std::vector<unsigned> heavy(300, 1);
    for (int i = 0; i < 10; ++i) heavy[size_t(i)] = 5000;
    expectEqualisedBy<unsigned char>(heavy, "300 bins");
    std::vector<unsigned> wide(40000, 1);
    for (int i = 0; i < 10; ++i) wide[size_t(i)] = 500000;
    expectEqualisedBy<short>(wide, "40000 bins");
    expectEqualisedBy<unsigned short>(wide, "40000 bins");
}

// A u8 image through counts of every length up to 256 gathers from the table
// extended to the 256 byte values: the same values as a u16 image of the
// same pixels, which the generic lookup gathers, a byte past the counts
// folded back as the lookup folds a position past its table. Images not a
// multiple of 16 bytes long, of several runs of bytes, and views (one dense
// with an offset, one strided) too; 300 counts take the generic lookup.
TEST(HistEqual, BytesThroughCountsOfEveryLength) {
    struct Case {
        dim_t d0, d1;
        size_t bins;
    };
    const Case cases[] = {{40, 30, 5},  {40, 30, 255}, {97, 131, 256}, {4096, 3, 256},
                          {33, 1, 256}, {15, 1, 200},  {97, 131, 300}};
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.d0) + " x " + std::to_string(c.d1) + ", " +
                                 std::to_string(c.bins) + " counts";
        std::vector<unsigned char> bytes(size_t(c.d0 * c.d1));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = (unsigned char)((i * 37 + i / 7) % 256);
        std::vector<unsigned> counts(c.bins);
        for (size_t i = 0; i < counts.size(); ++i) counts[i] = unsigned((i * 13) % 29 + (i % 3));
        const std::vector<unsigned short> wide(bytes.begin(), bytes.end());
        Handle hist = hostArray(counts, {dim_t(counts.size())});
        Handle a = hostArray(bytes, {c.d0, c.d1}), b = hostArray(wide, {c.d0, c.d1});
        Handle out, outWide;
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), a, hist)) << what;
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(outWide.out(), b, hist)) << what;
        EXPECT_EQ((std::vector<dim_t>{c.d0, c.d1, 1, 1}), dimsOf(out)) << what;
        const std::vector<unsigned short> want = readBack<unsigned short>(outWide);
        EXPECT_EQ(std::vector<unsigned char>(want.begin(), want.end()),
                  readBack<unsigned char>(out))
            << what;
        // Rows 1 to d1 - 1 (dense from an offset) and every second column.
        if (c.d1 < 3) continue;
        for (const ql_seq cols : {ql_seq{0, double(c.d0 - 1), 1}, ql_seq{0, double(c.d0 - 1), 2}}) {
            const std::vector<ql_seq> index = {cols, ql_seq{1, double(c.d1 - 1), 1}};
            Handle va = viewOf<unsigned char>(a, index), vb = viewOf<unsigned short>(b, index);
            ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), va, hist)) << what;
            ASSERT_EQ(QL_SUCCESS, ql_hist_equal(outWide.out(), vb, hist)) << what;
            const std::vector<unsigned short> wantView = readBack<unsigned short>(outWide);
            EXPECT_EQ(std::vector<unsigned char>(wantView.begin(), wantView.end()),
                      readBack<unsigned char>(out))
                << what << ", view of step " << cols.step;
        }
    }
}

// The top of the histogram gives n - 1 itself: as image.h computes it, not
// through a factor (n - 1) / (cdf[n - 1] - cdf[0]) rounded first (7 x
// (255 / 7) is 254.99998, truncated to 254), nor through the quotient in
// single precision (255 x 65795 / 65795 is 254.99998 too). Each case: n
// bins, counts at the first, the middle (1) and the last, each case's span
// cdf[n - 1] - cdf[0] one that one of those two roundings, or both, takes
// below n - 1; the image holds 0, the middle value and n - 1.
TEST(HistEqual, TheTopOfTheHistogramGivesTheLastBin) {
    struct Case {
        size_t bins;
        unsigned first, last;
    };
    const Case cases[] = {{256, 1, 6},       {256, 1, 65794}, {256, 3, 100030}, {4000, 1, 10},
                          {4000, 2, 100048}, {65536, 1, 10},  {65536, 5, 286}};
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.bins) + " bins, counts " +
                                 std::to_string(c.first) + " and " + std::to_string(c.last);
        std::vector<unsigned> counts(c.bins, 0);
        counts.front() = c.first;
        counts[c.bins / 2] = 1;
        counts.back() = c.last;
        std::vector<float> cdf(c.bins);
        float run = 0;
        for (size_t i = 0; i < c.bins; ++i) cdf[i] = run += float(counts[i]);
        const unsigned top = unsigned(c.bins - 1), mid = unsigned(c.bins / 2);
        Handle hist = hostArray(counts, {dim_t(c.bins)}), out;
        const std::vector<unsigned short> wide = {0, (unsigned short)mid, (unsigned short)top};
        Handle a = hostArray(wide, {3, 1});
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), a, hist)) << what;
        EXPECT_EQ((std::vector<unsigned short>{0, (unsigned short)equalisedValue(cdf, mid),
                                               (unsigned short)top}),
                  readBack<unsigned short>(out))
            << what;
        const std::vector<float> floats = {0, float(mid), float(top)};
        Handle f = hostArray(floats, {3, 1});
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), f, hist)) << what;
        EXPECT_EQ((std::vector<float>{0, equalisedValue(cdf, mid), float(top)}),
                  readBack<float>(out))
            << what;
        if (c.bins > 256) continue;
        // u8 images gather through the byte table.
        Handle b = hostArray(std::vector<unsigned char>{0, (unsigned char)mid, (unsigned char)top},
                             {3, 1});
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), b, hist)) << what;
        EXPECT_EQ((std::vector<unsigned char>{0, (unsigned char)equalisedValue(cdf, mid),
                                              (unsigned char)top}),
                  readBack<unsigned char>(out))
            << what;
    }
    // The smallest image: 2 x 4 u8 of one 0 and seven 255, its own histogram.
    std::vector<unsigned char> img(8, 255);
    img[0] = 0;
    Handle a = hostArray(img, {2, 4}), hist, out;
    ASSERT_EQ(QL_SUCCESS, ql_histogram(hist.out(), a, 256, 0, 255));
    ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), a, hist));
    EXPECT_EQ(img, readBack<unsigned char>(out));
}

TEST(HistEqual, ConstantHistogramsLeaveTheImageUnchanged) {
    const std::vector<unsigned char> flat(12, 0);
    Handle a = hostArray(flat, {4, 3}), out;
    const std::vector<std::vector<unsigned>> hists = {{12, 0, 0}, {12}, {0, 0, 0, 0}};
    for (const auto &h : hists) {
        Handle hist = hostArray(h, {dim_t(h.size())});
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(out.out(), a, hist)) << h.size();
        EXPECT_EQ(flat, readBack<unsigned char>(out));
    }
}

TEST(HistEqual, RefusesOtherHistogramsAndTypes) {
    Handle a = hostArray(std::vector<unsigned char>{1, 2, 3, 4}, {2, 2}), out;
    Handle row = hostArray(std::vector<unsigned>{1, 2, 3}, {1, 3});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_hist_equal(out.out(), a, row));
    EXPECT_NE(std::string::npos, lastError().find("(histDims.ndims()==1)"));
    Handle narrow = hostArray(std::vector<unsigned char>{1, 2, 3}, {3});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_hist_equal(out.out(), a, narrow));
    Handle hist = hostArray(std::vector<unsigned>{1, 2, 3, 4, 5}, {5});
    Handle b8 = hostArray(std::vector<Bool8>(4), {2, 2});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_hist_equal(out.out(), b8, hist));
    Handle c = hostArray(std::vector<CFloat>(4), {2, 2});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_hist_equal(out.out(), c, hist));
    EXPECT_EQ(nullptr, out.get());
}

}  // namespace
