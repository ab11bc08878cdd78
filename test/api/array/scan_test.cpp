// ql_accum and ql_where against serial host references, for every element
// type, along every dimension, with line lengths that take one and three
// passes, on views and pending expressions; integer wrap, NaN and signed
// zeros; the argument errors and the cases answered without a scan.
#include "api/api_test_util.hpp"

#include "common/scan_reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace apitest {
namespace {

// The host type of ql_accum's result for input T.
template <typename T>
struct AccumOf {
    using type = T;
};
template <>
struct AccumOf<Bool8> {
    using type = unsigned;
};
template <>
struct AccumOf<unsigned char> {
    using type = unsigned;
};
template <>
struct AccumOf<unsigned short> {
    using type = unsigned;
};
template <>
struct AccumOf<short> {
    using type = int;
};
template <typename T>
using AccumType = typename AccumOf<T>::type;

template <typename T>
AccumType<T> accumLoad(const T &v) {
    if constexpr (std::is_same_v<T, Bool8>) {
        return v.v != 0 ? 1u : 0u;
    } else {
        return static_cast<AccumType<T>>(v);
    }
}

template <typename T>
T accumAdd(const T &a, const T &b) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
        return T{a.re + b.re, a.im + b.im};
    } else {
        return qltest::wrappingAdd(a, b);
    }
}

template <typename T>
bool hostNonZero(const T &v) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
        return v.re != 0 || v.im != 0;
    } else if constexpr (std::is_same_v<T, Bool8>) {
        return v.v != 0;
    } else {
        return v != 0;
    }
}

template <typename T>
std::vector<AccumType<T>> referenceAccum(const std::vector<T> &in, const std::vector<dim_t> &dims,
                                         int dim) {
    const dim_t d[4] = {dims[0], dims[1], dims[2], dims[3]};
    return qltest::serialScan<AccumType<T>>(in, d, dim, accumLoad<T>, accumAdd<AccumType<T>>);
}

// ql_accum of values (dims, four extents) along dim against the reference.
template <typename T>
void expectAccumMatches(const std::vector<T> &values, const std::vector<dim_t> &dims, int dim) {
    Handle in = hostArray(values, dims);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), in, dim)) << lastError();
    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(dtypeOf<AccumType<T>>(), type);
    EXPECT_EQ(dims, dimsOf(out));
    const std::vector<AccumType<T>> got = readBack<AccumType<T>>(out);
    const std::vector<AccumType<T>> expected = referenceAccum(values, dims, dim);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_EQ(expected[i], got[i]) << "element " << i;
    }
}

struct ScanCase {
    std::vector<dim_t> dims;
    int dim;
};

std::ostream &operator<<(std::ostream &os, const ScanCase &c) {
    return os << "dims (" << c.dims[0] << ", " << c.dims[1] << ", " << c.dims[2] << ", "
              << c.dims[3] << ") along " << c.dim;
}

dim_t elementCount(const std::vector<dim_t> &dims) { return dims[0] * dims[1] * dims[2] * dims[3]; }

// Values whose running sums stay exact in every type: parts from 0 to 16.
template <typename T>
T smallValue(size_t i) {
    const int v = static_cast<int>((i * 7) % 17);
    if constexpr (std::is_same_v<T, CFloat>) {
        return CFloat{static_cast<float>(v), -static_cast<float>(i % 5)};
    } else if constexpr (std::is_same_v<T, CDouble>) {
        return CDouble{static_cast<double>(v), -static_cast<double>(i % 5)};
    } else if constexpr (std::is_same_v<T, Bool8>) {
        return Bool8{static_cast<unsigned char>(v % 3)};
    } else {
        return static_cast<T>(v);
    }
}

template <typename T>
class AccumTypes : public ::testing::Test {};
TYPED_TEST_SUITE(AccumTypes, AllHostTypes);

// One case per dimension, each long enough along it to take three passes
// (dimension 3 also ends with a partial block).
TYPED_TEST(AccumTypes, MatchesSerialReferenceAlongEveryDimension) {
    using T = TypeParam;
    const ScanCase cases[] = {
        {{8193, 2, 1, 1}, 0}, {{3, 257, 2, 1}, 1}, {{2, 1, 7937, 1}, 2}, {{1, 2, 1, 300}, 3}};
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c);
        std::vector<T> values(static_cast<size_t>(elementCount(c.dims)));
        for (size_t i = 0; i < values.size(); i++) values[i] = smallValue<T>(i);
        expectAccumMatches(values, c.dims, c.dim);
    }
}

// Rows walked eight positions at a time, in one piece (130 rows) and cut
// into bands (one row): lengths around a step, a band and the parts of a
// band, for every type (conversions, counts and sums that stay exact).
TYPED_TEST(AccumTypes, RowsAroundTheVectorSteps) {
    using T = TypeParam;
    const dim_t lengths[] = {7, 8, 9, 17, 63, 65, 129, 1031};
    for (dim_t n : lengths) {
        for (dim_t rows : {dim_t(1), dim_t(130)}) {
            const std::vector<dim_t> dims = {n, rows, 1, 1};
            SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
            std::vector<T> values(static_cast<size_t>(n * rows));
            for (size_t i = 0; i < values.size(); i++) values[i] = smallValue<T>(i);
            expectAccumMatches(values, dims, 0);
        }
    }
}

// Sums that wrap inside the eight positions of a step and across steps and
// bands, and rows of a view that start at any element (unaligned steps).
TEST(Accum, StepsWrapAndStartAnywhere) {
    for (dim_t rows : {dim_t(1), dim_t(130)}) {
        const std::vector<dim_t> dims = {4099, rows, 1, 1};
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        const size_t n = static_cast<size_t>(elementCount(dims));
        std::vector<int> ints(n);
        std::vector<long long> longs(n);
        std::vector<short> shorts(n);
        for (size_t i = 0; i < n; i++) {
            ints[i] = i % 3 == 0 ? std::numeric_limits<int>::min() + int(i % 11)
                                 : std::numeric_limits<int>::max() - int(i % 5);
            longs[i] = i % 2 == 0 ? std::numeric_limits<long long>::max() : 3;
            shorts[i] = i % 4 == 0 ? short(-32768) : short(32767 - int(i % 9));
        }
        expectAccumMatches(ints, dims, 0);
        expectAccumMatches(longs, dims, 0);
        expectAccumMatches(shorts, dims, 0);
    }
    const std::vector<int> values = sequence<int>(1000 * 150, 11);
    Handle parent = hostArray(values, {1000, 150});
    Handle rows = viewOf<int>(parent, {{3, 990, 1}, {1, 149, 1}});
    Handle line = hostArray(values, {150000});
    Handle row = viewOf<int>(line, {{5, 99990, 1}});
    const std::vector<dim_t> dims = dimsOf(rows);
    Handle out, outRow;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), rows, 0)) << lastError();
    EXPECT_EQ(referenceAccum(gather(values, 3 + 1000, dims, {1, 1000}), dims, 0),
              readBack<int>(out));
    ASSERT_EQ(QL_SUCCESS, ql_accum(outRow.out(), row, 0)) << lastError();
    const std::vector<int> tail(values.begin() + 5, values.begin() + 5 + 99986);
    EXPECT_EQ(referenceAccum(tail, {99986, 1, 1, 1}, 0), readBack<int>(outRow));
}

// The block shapes along each dimension: lengths from one block (and one
// thread row) to three blocks, with partial chunks and partial last blocks.
TEST(Accum, LineLengthsFromOneToThreeBlocks) {
    const dim_t lengths[] = {1, 255, 256, 257, 7937, 8193, 20000};
    for (int dim = 0; dim < 4; dim++) {
        for (dim_t n : lengths) {
            std::vector<dim_t> dims = {3, 2, 1, 1};
            if (dim == 0) dims = {1, 3, 1, 1};
            dims[dim] = n;
            // The number of dimensions decides whether ql_accum scans at all.
            if (n == 1) continue;
            SCOPED_TRACE(::testing::Message() << ScanCase({dims, dim}));
            expectAccumMatches(sequence<float>(static_cast<size_t>(elementCount(dims)), 3), dims,
                               dim);
        }
    }
}

// Rows of several blocks: each later block's segment of lim x 256 elements
// takes the totals before it in steps of 2048 (8 elements a thread). Segments
// of whole steps (12288, 16384), one short of them and one past them, last
// segments cut inside a step, and a view whose rows start at an offset and
// whose columns are strided. Exact integer sums, so every element must match.
TEST(Accum, BroadcastStepsAlongDimensionZero) {
    const dim_t lengths[] = {8194, 12287, 12288, 12289, 16383, 16384, 18433, 40961};
    for (dim_t n : lengths) {
        const std::vector<dim_t> dims = {n, 3, 1, 1};
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        expectAccumMatches(sequence<int>(static_cast<size_t>(elementCount(dims)), 7), dims, 0);
    }
    const std::vector<int> values = sequence<int>(12400 * 5, 7);
    Handle parent = hostArray(values, {12400, 5});
    Handle view = viewOf<int>(parent, {{5, 12293, 1}, {1, 4, 3}});
    const std::vector<dim_t> dims = dimsOf(view);
    ASSERT_EQ((std::vector<dim_t>{12289, 2, 1, 1}), dims);
    const std::vector<int> seen = gather(values, 5 + 12400, dims, {1, 12400 * 3});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), view, 0)) << lastError();
    EXPECT_EQ(referenceAccum(seen, dims, 0), readBack<int>(out));
}

// Rows around the tiles a block row walks (2048 elements for rows of 129 or
// more), in one block and in several whose segments end inside a tile; exact
// integer sums, so every element must match.
TEST(Accum, TileBoundariesAlongDimensionZero) {
    const dim_t lengths[] = {100, 2047, 2048, 2049, 6145, 16385, 24577};
    for (dim_t n : lengths) {
        const std::vector<dim_t> dims = {n, 3, 1, 1};
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        expectAccumMatches(sequence<int>(static_cast<size_t>(elementCount(dims)), 7), dims, 0);
    }
}

// Many short rows: dims[0] picks the block width (32, 64, 128, 256) and the
// rows of a partly filled last block are scanned like the others.
TEST(Accum, RowWidthsAndPartialRowGroups) {
    const std::vector<dim_t> shapes[] = {{1, 21, 1, 1},  {32, 9, 1, 1}, {33, 5, 2, 1},
                                         {64, 3, 1, 2},  {65, 3, 1, 1}, {129, 2, 2, 2},
                                         {40, 100, 1, 1}};
    for (const auto &dims : shapes) {
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        expectAccumMatches(sequence<int>(static_cast<size_t>(elementCount(dims)), 5), dims, 0);
    }
}

// Lines walked side by side in tiles of consecutive positions of dimension
// 0 (rows around a tile's width, a short last tile) and cut into bands along
// the scanned dimension, with the bands' totals carried; also rows cut into
// bands along dimension 0, and a view wider than a tile.
TEST(Accum, TilesAndBandsOfLines) {
    const ScanCase cases[] = {{{1025, 300, 1, 1}, 1}, {{1023, 2, 130, 1}, 2}, {{2049, 1, 1, 70}, 3},
                              {{5, 3, 1, 4000}, 3},   {{70001, 2, 1, 1}, 0},  {{1, 1, 9001, 1}, 2}};
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c);
        expectAccumMatches(sequence<int>(static_cast<size_t>(elementCount(c.dims)), 5), c.dims,
                           c.dim);
        expectAccumMatches(sequence<float>(static_cast<size_t>(elementCount(c.dims)), 3), c.dims,
                           c.dim);
    }
    const std::vector<int> values = sequence<int>(1100 * 200, 7);
    Handle parent = hostArray(values, {1100, 200});
    Handle view = viewOf<int>(parent, {{2, 1061, 1}, {3, 199, 2}});
    const std::vector<dim_t> dims = dimsOf(view);
    const std::vector<int> seen = gather(values, 2 + 3 * 1100, dims, {1, 1100 * 2});
    for (int dim = 0; dim < 2; dim++) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), view, dim)) << lastError();
        EXPECT_EQ(referenceAccum(seen, dims, dim), readBack<int>(out)) << "along " << dim;
    }
}

// Lines cut into many bands whose totals chain through one launch: long
// rows (band parts with remainders), tiles of dimension 0 as wide as the
// widest (4096 f32) and past it, and input and output types that differ.
// Every type's running sums of these values are exact, so every element
// must match.
TEST(Accum, BandsOfLongLinesChainTheirTotals) {
    const ScanCase cases[] = {{{(1 << 20) + 37, 1, 1, 1}, 0}, {{200003, 3, 1, 1}, 0},
                              {{4096, 300, 1, 1}, 1},         {{4097, 70, 1, 1}, 1},
                              {{9000, 2, 40, 1}, 2},          {{3, 2, 1, 200000}, 3}};
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c);
        const size_t n = static_cast<size_t>(elementCount(c.dims));
        expectAccumMatches(sequence<int>(n, 5), c.dims, c.dim);
        std::vector<float> floats(n);
        std::vector<unsigned char> bytes(n);
        std::vector<CDouble> complex(n);
        for (size_t i = 0; i < n; i++) {
            floats[i] = i % 3 == 0 ? -1.0f : (i % 3 == 1 ? 2.0f : 0.0f);
            bytes[i] = smallValue<unsigned char>(i);
            complex[i] = smallValue<CDouble>(i);
        }
        expectAccumMatches(floats, c.dims, c.dim);
        expectAccumMatches(bytes, c.dims, c.dim);
        expectAccumMatches(complex, c.dims, c.dim);
    }
}

// Along dimensions 1 to 3 a thread row scans runs of 8 consecutive positions
// and a block a tile of up to 64: line lengths 1 to 17 (every block height,
// runs cut short), around a tile and a block, and segments of several blocks
// that end inside a tile; 33 columns leave the second column group partial.
// Exact sums, so every element must match.
TEST(Accum, RunsAndTilesAlongTheOtherDimensions) {
    std::vector<dim_t> lengths;
    for (dim_t n = 2; n <= 17; n++) lengths.push_back(n);
    for (dim_t n : {63, 64, 65, 129, 300, 1000, 2311}) lengths.push_back(n);
    for (int dim = 1; dim < 4; dim++)
        for (dim_t n : lengths) {
            std::vector<dim_t> dims = {33, 1, 1, 1};
            dims[dim] = n;
            if (dim == 2) dims[1] = 2;
            SCOPED_TRACE(::testing::Message() << ScanCase({dims, dim}));
            const size_t count = static_cast<size_t>(elementCount(dims));
            expectAccumMatches(sequence<int>(count, 5), dims, dim);
            std::vector<unsigned short> narrow(count);
            for (size_t i = 0; i < count; i++) narrow[i] = static_cast<unsigned short>(i * 40503u);
            expectAccumMatches(narrow, dims, dim);
        }
}

// A grid taller than a device allows along y: the blocks are folded.
TEST(Accum, GridsBeyondTheDeviceLimitOfGridY) {
    // 524296 rows of one element are 65537 groups of 8 rows: an odd count,
    // folded into two copies of grid y whose last copy is not full.
    const ScanCase cases[] = {
        {{1, 600000, 1, 1}, 0}, {{1, 524296, 1, 1}, 0}, {{32, 70000, 2, 1}, 2}};
    for (const ScanCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c);
        expectAccumMatches(sequence<unsigned char>(static_cast<size_t>(elementCount(c.dims))),
                           c.dims, c.dim);
    }
}

template <typename Ti, typename To>
void expectAccum(const std::vector<Ti> &in, const std::vector<To> &expected) {
    Handle h = hostArray(in, {static_cast<dim_t>(in.size())});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), h, 0)) << lastError();
    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(dtypeOf<To>(), type);
    const std::vector<To> got = readBack<To>(out);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); i++) {
        if constexpr (std::is_floating_point_v<To>) {
            if (std::isnan(expected[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
                continue;
            }
            EXPECT_EQ(std::signbit(expected[i]), std::signbit(got[i])) << "element " << i;
        }
        EXPECT_EQ(expected[i], got[i]) << "element " << i;
    }
}

TEST(Accum, IntegerSumsWidenAndWrap) {
    expectAccum<int, int>({2147483647, 1}, {2147483647, std::numeric_limits<int>::min()});
    expectAccum<unsigned, unsigned>({4294967295u, 1}, {4294967295u, 0});
    expectAccum<long long, long long>(
        {9223372036854775807ll, 1}, {9223372036854775807ll, std::numeric_limits<long long>::min()});
    expectAccum<unsigned long long, unsigned long long>({~0ull, 2}, {~0ull, 1});
    expectAccum<unsigned char, unsigned>({255, 255}, {255, 510});
    expectAccum<unsigned short, unsigned>({65535, 1}, {65535, 65536});
    expectAccum<short, int>({-32768, -1}, {-32768, -32769});
    // Every non-zero byte counts one.
    expectAccum<Bool8, unsigned>({{0}, {1}, {2}, {255}, {0}}, {0, 1, 2, 3, 3});
}

TEST(Accum, FloatingSumsStayInTheirPrecision) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    expectAccum<float, float>({16777216.f, 1.f}, {16777216.f, 16777216.f});
    expectAccum<float, float>({1.f, nan, 2.f}, {1.f, nan, nan});
    expectAccum<float, float>({inf, -inf, 1.f}, {inf, nan, nan});
    expectAccum<float, float>({-0.f, -0.f}, {0.f, 0.f});
    expectAccum<float, float>({tiny, tiny}, {tiny, 2 * tiny});
    expectAccum<double, double>({1, std::nan(""), 2}, {1, std::nan(""), std::nan("")});
    expectAccum<double, double>({-0.0, -0.0}, {0.0, 0.0});
}

// The largest error of a running sum of f32 values in [0, 1) along a line of
// 2^20 + 3 positions, in units of the last place of the line's exact sum:
// a long line summed one position after the other in f32 loses about the
// square root of its length in such units, a line summed in pieces (a
// running value per piece, then the pieces' totals) a few.
TEST(Accum, LongFloatLinesKeepTheirPrecisionAlongEveryDimension) {
    const dim_t n = (dim_t(1) << 20) + 3;
    std::vector<float> values(static_cast<size_t>(n));
    unsigned state = 12345u;
    for (float &v : values) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) * 0x1p-24f;
    }
    std::vector<double> exact(values.size());
    double run = 0;
    for (size_t i = 0; i < values.size(); i++) exact[i] = run += values[i];
    const double unit = std::nextafter(float(run), INFINITY) - float(run);
    for (int dim = 0; dim < 4; dim++) {
        std::vector<dim_t> dims = {1, 1, 1, 1};
        dims[dim] = n;
        Handle in = hostArray(values, dims);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), in, dim)) << lastError();
        const std::vector<float> got = readBack<float>(out);
        double worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < got.size(); i++) {
            const double e = std::fabs(double(got[i]) - exact[i]) / unit;
            if (e > worst) {
                worst = e;
                at = i;
            }
        }
        EXPECT_LE(worst, 16.0) << "along " << dim << ", at position " << at;
    }
}

TEST(Accum, ComplexPartsAreSummedSeparately) {
    expectAccum<CFloat, CFloat>({{1, 2}, {3, -2}}, {{1, 2}, {4, 0}});
    Handle h = hostArray(std::vector<CFloat>{{-0.f, -0.f}, {1, std::nanf("")}, {2, 1}}, {3});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), h, 0));
    const std::vector<CFloat> got = readBack<CFloat>(out);
    EXPECT_FALSE(std::signbit(got[0].re));
    EXPECT_FALSE(std::signbit(got[0].im));
    // A NaN in the imaginary part leaves the real parts alone.
    EXPECT_EQ(1.f, got[1].re);
    EXPECT_EQ(3.f, got[2].re);
    EXPECT_TRUE(std::isnan(got[2].im));
}

TEST(Accum, ScansAViewWhereItLies) {
    const std::vector<float> values = sequence<float>(6 * 500, 1);
    Handle parent = hostArray(values, {6, 500});
    Handle view = viewOf<float>(parent, {{1, 4, 1}, {2, 499, 3}});
    const std::vector<dim_t> dims = dimsOf(view);
    const std::vector<float> seen = gather(values, 1 + 2 * 6, dims, {1, 6 * 3});
    for (int dim = 0; dim < 2; dim++) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), view, dim)) << lastError();
        EXPECT_EQ(referenceAccum(seen, dims, dim), readBack<float>(out)) << "along " << dim;
    }
}

TEST(Accum, EvaluatesAPendingInputOnce) {
    Handle pending = pendingConstant<int>({300, 2}, 2);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), pending, 1)) << lastError();
    EXPECT_TRUE(isEvaluated<int>(pending));
    const std::vector<int> got = readBack<int>(out);
    EXPECT_EQ(2, got[0]);
    EXPECT_EQ(4, got[300 + 17]);
}

TEST(Accum, DimensionsBeyondTheArrayGiveTheInputItself) {
    Handle column = hostArray(std::vector<unsigned char>{1, 2, 3, 4}, {4, 1});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), column, 1));
    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(u8, type);
    EXPECT_EQ(2, refCount(column));
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4}), readBack<unsigned char>(out));

    Handle empty(makeHandle<float>(detail::emptyArray<float>(ql::dim4(0, 3, 1, 1))));
    for (int dim = 0; dim < 4; dim++) {
        Handle same;
        ASSERT_EQ(QL_SUCCESS, ql_accum(same.out(), empty, dim)) << "along " << dim;
        EXPECT_EQ((std::vector<dim_t>{0, 3, 1, 1}), dimsOf(same));
    }
}

TEST(Accum, RefusesDimensionsOutsideZeroToThree) {
    Handle in = hostArray(std::vector<float>{1, 2}, {2});
    const struct {
        int dim;
        const char *condition;
    } cases[] = {{-1, "dim >= 0"}, {4, "dim < 4"}, {7, "dim < 4"}};
    for (const auto &c : cases) {
        ql_array out = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_accum(&out, in, c.dim)) << c.dim;
        EXPECT_EQ(nullptr, out);
        EXPECT_NE(std::string::npos, lastError().find(c.condition)) << c.dim;
    }
}

// Integer-valued test data with zeros: value v at position i, zero where
// i % 3 == 0 or i % 17 == 0.
template <typename T>
T whereValue(size_t i) {
    const int v = (i % 3 == 0) ? 0 : static_cast<int>(i % 17);
    if constexpr (std::is_same_v<T, CFloat>) {
        return CFloat{0.f, static_cast<float>(v)};
    } else if constexpr (std::is_same_v<T, CDouble>) {
        return CDouble{static_cast<double>(v), 0.0};
    } else if constexpr (std::is_same_v<T, Bool8>) {
        return Bool8{static_cast<unsigned char>(v == 0 ? 0 : 1 + v % 2)};
    } else {
        return static_cast<T>(v);
    }
}

template <typename T>
void expectWhereMatches(const std::vector<T> &values, const std::vector<dim_t> &dims) {
    Handle in = hostArray(values, dims);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), in)) << lastError();
    ql_dtype type;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(u32, type);
    const std::vector<unsigned> expected = qltest::serialWhere(values, hostNonZero<T>);
    EXPECT_EQ((std::vector<dim_t>{static_cast<dim_t>(expected.size()), 1, 1, 1}), dimsOf(out));
    EXPECT_EQ(expected, readBack<unsigned>(out));
}

template <typename T>
class WhereTypes : public ::testing::Test {};
TYPED_TEST_SUITE(WhereTypes, AllHostTypes);

TYPED_TEST(WhereTypes, AscendingIndicesOfTheNonZeroElements) {
    using T = TypeParam;
    const std::vector<dim_t> shapes[] = {{37, 5, 3, 2}, {20000, 1, 1, 1}};
    for (const auto &dims : shapes) {
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        std::vector<T> values(static_cast<size_t>(elementCount(dims)));
        for (size_t i = 0; i < values.size(); i++) values[i] = whereValue<T>(i);
        expectWhereMatches(values, dims);
    }
}

// More than 8192 blocks in all, so the flat scan of the block counts takes
// three passes itself; rows longer than 8192 with a last non-zero element.
TEST(Where, ManyBlocksAndLongRows) {
    std::vector<float> values(10 * 10000);
    for (size_t i = 0; i < values.size(); i++) values[i] = whereValue<float>(i);
    expectWhereMatches(values, {10, 10000, 1, 1});
    std::vector<int> lastOnly(1000000, 0);
    lastOnly.back() = 5;
    expectWhereMatches(lastOnly, {1000000, 1, 1, 1});
    std::vector<unsigned char> all(300000, 1);
    expectWhereMatches(all, {30000, 10, 1, 1});
}

// 65537 groups of 8 rows, an odd number folded into two copies of grid y;
// the non-zero elements are spread over the rows of the last group too.
TEST(Where, RowGroupsPastTheFoldedGridLimit) {
    std::vector<unsigned char> values(524296, 0);
    for (size_t i = 0; i < values.size(); i += 7) values[i] = 1;
    for (size_t i = values.size() - 8; i < values.size(); i++) values[i] = 2;
    expectWhereMatches(values, {1, 524296, 1, 1});
}

// Each thread of the index pass takes 8 chunks of its row at a time: rows of
// 1 to 17 elements, and rows around 8 chunks of each block width, with
// non-zero elements at the ends of the chunks.
TEST(Where, RowsAroundTheChunksOfAThread) {
    std::vector<dim_t> widths;
    for (dim_t n = 1; n <= 17; n++) widths.push_back(n);
    for (dim_t n : {255, 256, 257, 2047, 2048, 2049, 8191, 8193, 16385}) widths.push_back(n);
    for (dim_t width : widths) {
        const std::vector<dim_t> dims = {width, 3, 1, 1};
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        std::vector<int> values(static_cast<size_t>(elementCount(dims)));
        for (size_t i = 0; i < values.size(); i++)
            values[i] = (i % 5 == 0 || i % 256 == 255 || i % 2048 == 2047) ? 1 : 0;
        expectWhereMatches(values, dims);
    }
}

// Eight elements are compared at once: every pattern of non-zero elements
// among eight (group g holds the bits of g % 256), in rows whose groups
// start at any element (lengths and a view's offset not multiples of
// eight), one row and rows enough to keep every core busy; NaN counts and
// -0 does not inside a group too.
template <typename T>
void expectEveryPatternOfEight() {
    SCOPED_TRACE(dtypeOf<T>());
    for (const std::vector<dim_t> &dims :
         {std::vector<dim_t>{2053, 1, 1, 1}, std::vector<dim_t>{8 * 256 + 3, 2, 1, 1},
          std::vector<dim_t>{61, 300, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << ScanCase({dims, 0}));
        std::vector<T> values(static_cast<size_t>(elementCount(dims)));
        for (size_t i = 0; i < values.size(); i++) {
            const size_t group = (i / 8) % 256;
            values[i] = ((group >> (i % 8)) & 1) ? static_cast<T>(1 + i % 3) : static_cast<T>(0);
        }
        expectWhereMatches(values, dims);
    }
    std::vector<T> values(3000);
    for (size_t i = 0; i < values.size(); i++) values[i] = static_cast<T>(i % 3 == 1 ? 0 : 7);
    Handle parent = hostArray(values, {3000});
    Handle view = viewOf<T>(parent, {{5, 2990, 1}});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), view)) << lastError();
    const std::vector<T> seen(values.begin() + 5, values.begin() + 2991);
    EXPECT_EQ(qltest::serialWhere(seen, hostNonZero<T>), readBack<unsigned>(out));
}

TEST(Where, EveryPatternOfEightElements) {
    expectEveryPatternOfEight<float>();
    expectEveryPatternOfEight<double>();
    expectEveryPatternOfEight<short>();
    expectEveryPatternOfEight<unsigned char>();
    expectEveryPatternOfEight<unsigned long long>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> signs(40, 0.f);
    for (size_t i = 0; i < signs.size(); i++)
        signs[i] = i % 4 == 1 ? nan : (i % 4 == 2 ? -0.f : 0.f);
    expectWhereMatches(signs, {40, 1, 1, 1});
}

// A view's rows are not joined into one: up to a few thousand work-items
// (one per row here) the host adds up their counts and each one adds up
// those before its own; past that the counts are scanned on the device.
TEST(Where, ViewsOfFewAndOfManyRows) {
    for (dim_t rows : {dim_t(7), dim_t(4000), dim_t(4096), dim_t(4097), dim_t(9000)}) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        std::vector<int> values(static_cast<size_t>(3 * rows));
        for (size_t i = 0; i < values.size(); i++) values[i] = whereValue<int>(i);
        Handle parent = hostArray(values, {3, rows});
        Handle view = viewOf<int>(parent, {{1, 2, 1}, {0, double(rows - 1), 1}});
        const std::vector<int> seen = gather(values, 1, dimsOf(view), {1, 3});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), view)) << lastError();
        EXPECT_EQ(qltest::serialWhere(seen, hostNonZero<int>), readBack<unsigned>(out));
    }
}

TEST(Where, CountsWithinAViewsOwnExtents) {
    std::vector<short> values(9 * 8 * 3);
    for (size_t i = 0; i < values.size(); i++) values[i] = whereValue<short>(i);
    Handle parent = hostArray(values, {9, 8, 3});
    Handle view = viewOf<short>(parent, {{2, 7, 1}, {1, 7, 2}, {0, 2, 1}});
    const std::vector<dim_t> dims = dimsOf(view);
    const std::vector<short> seen = gather(values, 2 + 9, dims, {1, 18, 72});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), view)) << lastError();
    EXPECT_EQ(qltest::serialWhere(seen, hostNonZero<short>), readBack<unsigned>(out));
}

TEST(Where, NaNAndComplexPartsCountNegativeZeroDoesNot) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Handle reals = hostArray(std::vector<float>{0.f, nan, -0.f, 2.f}, {2, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), reals));
    EXPECT_EQ((std::vector<unsigned>{1, 3}), readBack<unsigned>(out));

    Handle complex = hostArray(std::vector<CDouble>{{0, 1}, {0, 0}, {-0.0, 0}, {3, 0}}, {4});
    ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), complex));
    EXPECT_EQ((std::vector<unsigned>{0, 3}), readBack<unsigned>(out));
}

TEST(Where, NoNonZeroElementGivesAnEmptyColumn) {
    Handle zeros = hostArray(std::vector<double>(9000, 0.0), {9000});
    Handle empty(makeHandle<int>(detail::emptyArray<int>(ql::dim4(0, 1, 1, 1))));
    for (ql_array in : {zeros.get(), empty.get()}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_where(out.out(), in)) << lastError();
        ql_dtype type;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        EXPECT_EQ(u32, type);
        EXPECT_EQ((std::vector<dim_t>{0, 1, 1, 1}), dimsOf(out));
    }
}

}  // namespace
}  // namespace apitest
