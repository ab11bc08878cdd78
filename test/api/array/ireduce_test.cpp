// The minimum and maximum with index against a host reference: every element
// type along dimensions 0 to 3 and over the whole array, on shapes whose
// reduced extent takes one and several blocks, with many ties; NaN in every
// position; complex values by magnitude; 64-bit integers beyond a double's
// precision; views and pending inputs; the errors and the paths without
// anything to reduce.
#include "api/api_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace apitest;

namespace {

template <typename T>
constexpr bool isComplexHost() {
    return std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>;
}

// A small whole number k as T: complex (k, k), b8 k % 2, signed types k - 5.
template <typename T>
T fromInt(int k) {
    if constexpr (std::is_same_v<T, CFloat>)
        return CFloat{float(k), float(k)};
    else if constexpr (std::is_same_v<T, CDouble>)
        return CDouble{double(k), double(k)};
    else if constexpr (std::is_same_v<T, Bool8>)
        return Bool8{static_cast<unsigned char>(k % 2)};
    else if constexpr (std::is_signed_v<T>)
        return static_cast<T>(k - 5);
    else
        return static_cast<T>(k);
}

template <typename T>
bool isNanHost(const T &v) {
    if constexpr (isComplexHost<T>())
        return std::isnan(v.re) || std::isnan(v.im);
    else if constexpr (std::is_floating_point_v<T>)
        return std::isnan(v);
    else
        return false;
}

// The ordering key: magnitude (long double, exact enough for the small data
// here), truth value, or the value itself.
template <typename T>
auto keyOf(const T &v) {
    if constexpr (isComplexHost<T>())
        return std::hypot((long double)v.re, (long double)v.im);
    else if constexpr (std::is_same_v<T, Bool8>)
        return int(v.v != 0);
    else
        return v;
}

// The reference: NaN skipped, the smallest (largest) key, among equal keys
// the last (first) position; a line of NaN only gives position 0.
template <typename T>
size_t referencePos(bool isMin, const std::vector<T> &line) {
    bool have = false;
    size_t best = 0;
    for (size_t i = 0; i < line.size(); i++) {
        if (isNanHost(line[i])) continue;
        if (!have) {
            best = i;
            have = true;
            continue;
        }
        const auto k = keyOf(line[i]);
        const auto b = keyOf(line[best]);
        if (isMin ? !(b < k) : (k > b)) best = i;
    }
    return best;
}

template <typename T>
bool sameValue(const T &a, const T &b) {
    if constexpr (isComplexHost<T>()) {
        return (a.re == b.re || (std::isnan(a.re) && std::isnan(b.re))) &&
               (a.im == b.im || (std::isnan(a.im) && std::isnan(b.im)));
    } else if constexpr (std::is_floating_point_v<T>) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else {
        return a == b;
    }
}

ql_err ireduceAlong(bool isMin, ql_array *out, ql_array *idx, ql_array in, int dim) {
    return isMin ? ql_imin(out, idx, in, dim) : ql_imax(out, idx, in, dim);
}
ql_err ireduceWhole(bool isMin, double *re, double *im, unsigned *idx, ql_array in) {
    return isMin ? ql_imin_all(re, im, idx, in) : ql_imax_all(re, im, idx, in);
}

// Checks ql_imin/ql_imax along every dimension below ndims and the whole-array
// forms of in (whose packed elements are data, of extents dims) against the
// reference.
template <typename T>
void checkAll(ql_array in, const std::vector<T> &data, std::vector<dim_t> dims,
              const std::string &name) {
    dims.resize(4, 1);
    int ndims = 4;
    while (ndims > 1 && dims[ndims - 1] == 1) ndims--;
    const dim_t st[4] = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
    for (const bool isMin : {true, false}) {
        for (int dim = 0; dim < ndims; dim++) {
            SCOPED_TRACE(name + (isMin ? " imin" : " imax") + " dim " + std::to_string(dim));
            Handle out, idx;
            ASSERT_EQ(QL_SUCCESS, ireduceAlong(isMin, out.out(), idx.out(), in, dim));
            std::vector<dim_t> odims = dims;
            odims[dim] = 1;
            ASSERT_EQ(odims, dimsOf(out));
            ASSERT_EQ(odims, dimsOf(idx));
            ql_dtype type;
            ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, idx));
            ASSERT_EQ(u32, type);
            const std::vector<T> vals = readBack<T>(out);
            const std::vector<unsigned> pos = readBack<unsigned>(idx);
            size_t o = 0;
            for (dim_t i3 = 0; i3 < odims[3]; i3++)
                for (dim_t i2 = 0; i2 < odims[2]; i2++)
                    for (dim_t i1 = 0; i1 < odims[1]; i1++)
                        for (dim_t i0 = 0; i0 < odims[0]; i0++, o++) {
                            const dim_t base = i0 + i1 * st[1] + i2 * st[2] + i3 * st[3];
                            std::vector<T> line(static_cast<size_t>(dims[dim]));
                            for (size_t p = 0; p < line.size(); p++)
                                line[p] = data[static_cast<size_t>(base + dim_t(p) * st[dim])];
                            const size_t want = referencePos(isMin, line);
                            ASSERT_EQ(want, pos[o]) << "output element " << o << " line "
                                                    << ::testing::PrintToString(line);
                            ASSERT_TRUE(sameValue(line[want], vals[o])) << "output element " << o;
                        }
        }
        SCOPED_TRACE(name + (isMin ? " imin_all" : " imax_all"));
        double re = -1, im = -1;
        unsigned at = 12345;
        ASSERT_EQ(QL_SUCCESS, ireduceWhole(isMin, &re, &im, &at, in));
        const size_t want = referencePos(isMin, data);
        ASSERT_EQ(want, at);
        if constexpr (isComplexHost<T>()) {
            EXPECT_TRUE(sameValue(double(data[want].re), re)) << re;
            EXPECT_TRUE(sameValue(double(data[want].im), im)) << im;
        } else if constexpr (std::is_same_v<T, Bool8>) {
            EXPECT_EQ(double(data[want].v), re);
            EXPECT_EQ(0.0, im);
        } else {
            if (!isNanHost(data[want])) {
                EXPECT_EQ(double(data[want]), re);
            }
            EXPECT_EQ(0.0, im);
        }
    }
}

template <typename T>
class IReduceTyped : public ::testing::Test {};
TYPED_TEST_SUITE(IReduceTyped, AllHostTypes);

// Few distinct values, so that every line has ties; shapes whose reduced
// extents take one block and several.
TYPED_TEST(IReduceTyped, MatchesReferenceAlongEveryDimensionAndWhole) {
    using T = TypeParam;
    const std::vector<std::vector<dim_t>> shapes = {{7},      {37, 5, 3, 2}, {9000, 2},
                                                    {3, 300}, {2, 3, 260},   {2, 2, 2, 270}};
    int seed = 0;
    for (const auto &dims : shapes) {
        size_t n = 1;
        for (dim_t d : dims) n *= size_t(d);
        std::vector<T> data(n);
        for (size_t i = 0; i < n; i++)
            data[i] = fromInt<T>(int(unsigned(i * 2654435761u + unsigned(seed) * 97u) >> 9) % 9);
        seed++;
        Handle in = hostArray(data, dims);
        std::string name = "shape";
        for (dim_t d : dims) name += " " + std::to_string(d);
        checkAll(in.get(), data, dims, name);
    }
}

// A view (every other element along both dimensions) and a pending
// expression give what their packed copies give.
TYPED_TEST(IReduceTyped, ViewsAndPendingInputs) {
    using T = TypeParam;
    const std::vector<dim_t> dims = {40, 30};
    std::vector<T> data(40 * 30);
    for (size_t i = 0; i < data.size(); i++) data[i] = fromInt<T>(int((i * 37) % 11));
    Handle base = hostArray(data, dims);
    Handle view = viewOf<T>(base, {ql_seq{1, 39, 2}, ql_seq{0, 29, 3}});
    const std::vector<T> packed = gather(data, 1, {20, 10}, {2, 120});
    checkAll(view.get(), packed, {20, 10}, "view");

    // Views dense along dimension 0 are read in place: at an offset, with
    // rows apart, lines long enough for the block kernels (and, along
    // dimension 1, for two passes), and a whole array that is not contiguous.
    const std::vector<dim_t> longDims = {300, 4};
    std::vector<T> longData(300 * 4);
    for (size_t i = 0; i < longData.size(); i++) longData[i] = fromInt<T>(int((i * 13) % 7));
    Handle longBase = hostArray(longData, longDims);
    Handle rows = viewOf<T>(longBase, {ql_seq{5, 264, 1}, ql_seq{0, 3, 2}});
    checkAll(rows.get(), gather(longData, 5, {260, 2}, {1, 600}), {260, 2}, "view of rows");
    const std::vector<dim_t> wideDims = {4, 300};
    Handle wideBase = hostArray(longData, wideDims);
    Handle cols = viewOf<T>(wideBase, {ql_seq{1, 2, 1}, ql_seq{10, 299, 1}});
    checkAll(cols.get(), gather(longData, 41, {2, 290}, {1, 4}), {2, 290}, "view of columns");

    Handle pending = pendingConstant<T>({6, 5}, fromInt<T>(3));
    checkAll(pending.get(), std::vector<T>(30, fromInt<T>(3)), {6, 5}, "pending");
}

template <typename T>
class IReduceFloating : public ::testing::Test {};
using FloatingHostTypes = ::testing::Types<float, double, CFloat, CDouble>;
TYPED_TEST_SUITE(IReduceFloating, FloatingHostTypes);

template <typename T>
T nanOf() {
    if constexpr (isComplexHost<T>()) {
        using P = decltype(T{}.re);
        return T{std::numeric_limits<P>::quiet_NaN(), 0};
    } else {
        return std::numeric_limits<T>::quiet_NaN();
    }
}

// NaN in every position of a short line and around the 32-element slices of
// longer lines, and lines of NaN only, along dimension 0 and 1.
TYPED_TEST(IReduceFloating, NaNIsSkippedWherever) {
    using T = TypeParam;
    {
        const std::vector<T> small = {nanOf<T>(),    fromInt<T>(1), fromInt<T>(2),
                                      fromInt<T>(1), nanOf<T>(),    fromInt<T>(2)};
        Handle in = hostArray(small, {3, 2});
        checkAll(in.get(), small, {3, 2}, "nan 3x2");
    }
    for (const dim_t len : {dim_t(5), dim_t(70), dim_t(9000)}) {
        // Line j has a NaN at position j * len / 8; the last line is all NaN.
        const dim_t lines = 9;
        std::vector<T> data(size_t(len * lines));
        for (dim_t j = 0; j < lines; j++)
            for (dim_t p = 0; p < len; p++) {
                const bool nan = j == lines - 1 || p == j * len / 8 || p == (j * 31) % len;
                data[size_t(j * len + p)] = nan ? nanOf<T>() : fromInt<T>(int((p * 7 + j) % 13));
            }
        Handle in = hostArray(data, {len, lines});
        checkAll(in.get(), data, {len, lines}, "nan lines of " + std::to_string(len));
        std::vector<T> allNan(size_t(len), nanOf<T>());
        Handle nanOnly = hostArray(allNan, {len});
        checkAll(nanOnly.get(), allNan, {len}, "all nan " + std::to_string(len));
    }
}

// Ties and NaN on both sides of the boundaries between blocks (8192
// positions along dimension 0, 256 along the others, 8192 in the whole-array
// pass), for lines of one and two passes: the first block's last positions,
// the second block's first ones, shifted from line to line.
TYPED_TEST(IReduceFloating, BlockBoundariesKeepTheRules) {
    using T = TypeParam;
    const struct {
        std::vector<dim_t> dims;
        int longDim;
        dim_t boundary;
    } cases[] = {
        {{8193, 3}, 0, 8192},  {{8192, 2}, 0, 4096},     {{3, 257}, 1, 256},
        {{2, 2, 600}, 2, 512}, {{2, 1, 1, 300}, 3, 256},
    };
    for (const auto &c : cases) {
        std::vector<dim_t> dims = c.dims;
        dims.resize(4, 1);
        const dim_t n = dims[0] * dims[1] * dims[2] * dims[3];
        dim_t stride = 1;
        for (int k = 0; k < c.longDim; k++) stride *= dims[k];
        std::vector<T> data(static_cast<size_t>(n));
        for (dim_t i = 0; i < n; i++) {
            const dim_t p = (i / stride) % dims[c.longDim];
            const dim_t line = i % stride + (i / stride / dims[c.longDim]) * stride;
            const dim_t s = c.boundary - 2 + line % 4;
            T v = fromInt<T>(int(6 + (p * 7 + line) % 3));
            if (p == s || p == s + 2) v = fromInt<T>(0);
            if (p == s - 1 || p == c.boundary) v = fromInt<T>(20);
            if (p == s + 1 || (line == 1 && p == 0)) v = nanOf<T>();
            data[static_cast<size_t>(i)] = v;
        }
        Handle in = hostArray(data, c.dims);
        checkAll(in.get(), data, c.dims,
                 "boundary " + std::to_string(c.boundary) + " along " + std::to_string(c.longDim));
    }
}

// 524296 rows of one element: 65537 groups of rows, an odd number past the
// grid's y limit of 65535; the rows of the last group hold the extremes.
TEST(IReduce, RowGroupsPastTheFoldedGridLimit) {
    const std::vector<dim_t> dims = {1, 524296};
    std::vector<unsigned char> data(524296);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(1 + i % 5);
    data[data.size() - 3] = 0;
    data[data.size() - 2] = 9;
    Handle in = hostArray(data, dims);
    checkAll(in.get(), data, dims, "524296 rows");
}

TEST(IReduce, DocumentedExamples) {
    Handle in = hostArray(std::vector<float>{4, 1, 7, 2, 9, 3}, {3, 2});
    Handle out, idx;
    ASSERT_EQ(QL_SUCCESS, ql_imin(out.out(), idx.out(), in, 0));
    EXPECT_EQ((std::vector<float>{1, 2}), readBack<float>(out));
    EXPECT_EQ((std::vector<unsigned>{1, 0}), readBack<unsigned>(idx));
    ASSERT_EQ(QL_SUCCESS, ql_imax(out.out(), idx.out(), in, 1));
    EXPECT_EQ((std::vector<float>{4, 9, 7}), readBack<float>(out));
    EXPECT_EQ((std::vector<unsigned>{0, 1, 0}), readBack<unsigned>(idx));

    Handle c = hostArray(std::vector<CFloat>{{3, 4}, {0, 6}, {-5, 0}}, {3});
    double re = -1, im = -1;
    unsigned at = 9;
    ASSERT_EQ(QL_SUCCESS, ql_imax_all(&re, &im, &at, c));
    EXPECT_EQ(0.0, re);
    EXPECT_EQ(6.0, im);
    EXPECT_EQ(1u, at);
    // (3, 4) and (-5, 0) have one magnitude: the minimum keeps the later one.
    ASSERT_EQ(QL_SUCCESS, ql_imin_all(&re, &im, &at, c));
    EXPECT_EQ(-5.0, re);
    EXPECT_EQ(2u, at);

    Handle s = hostArray(std::vector<int>{5, -3, 8, -3}, {4});
    ASSERT_EQ(QL_SUCCESS, ql_imin_all(&re, nullptr, &at, s));
    EXPECT_EQ(-3.0, re);
    EXPECT_EQ(3u, at);
    ASSERT_EQ(QL_SUCCESS, ql_imin_all(&re, &im, nullptr, s));
    EXPECT_EQ(-3.0, re);
    EXPECT_EQ(0.0, im);
}

// b8 elements compare as truth values, every byte other than 0 being true
// (as all-true and any-true take them); along a dimension the value
// reported is the stored byte, over the whole array its truth value (1 or 0,
// never the byte read as signed). Short lines, block-tree lines, and whole
// arrays on the host and through the device pass.
TEST(IReduce, B8BytesCompareAsTruthValues) {
    struct Case {
        std::vector<unsigned char> bytes;
        unsigned minAt, maxAt;  // the last and the first of the extreme keys
    } cases[] = {{{0, 255}, 0, 1}, {{255, 128, 1}, 2, 0}, {{128, 0, 0}, 2, 0}};
    for (const Case &c : cases) {
        for (size_t pad : {size_t(0), size_t(5000)}) {
            // Padded with ones in front: true keys that neither win the
            // maximum (the first true key) nor change the minimum's false key.
            const bool anyFalse = std::find(c.bytes.begin(), c.bytes.end(), 0) != c.bytes.end();
            if (pad && !anyFalse) continue;
            std::vector<Bool8> data(pad, Bool8{1});
            for (unsigned char b : c.bytes) data.push_back(Bool8{b});
            const std::string what =
                ::testing::PrintToString(c.bytes) + " after " + std::to_string(pad) + " ones";
            const size_t minAt = pad + c.minAt;
            const size_t maxAt = pad ? 0 : c.maxAt;
            Handle in = hostArray(data, {dim_t(data.size())});
            Handle out, idx;
            ASSERT_EQ(QL_SUCCESS, ql_imin(out.out(), idx.out(), in, 0));
            EXPECT_EQ(std::vector<Bool8>{data[minAt]}, readBack<Bool8>(out)) << what;
            EXPECT_EQ(std::vector<unsigned>{unsigned(minAt)}, readBack<unsigned>(idx)) << what;
            ASSERT_EQ(QL_SUCCESS, ql_imax(out.out(), idx.out(), in, 0));
            EXPECT_EQ(std::vector<Bool8>{data[maxAt]}, readBack<Bool8>(out)) << what;
            EXPECT_EQ(std::vector<unsigned>{unsigned(maxAt)}, readBack<unsigned>(idx)) << what;
            double re = -1;
            unsigned at = 12345;
            ASSERT_EQ(QL_SUCCESS, ql_imin_all(&re, nullptr, &at, in));
            EXPECT_EQ(minAt, at) << what;
            EXPECT_EQ(data[minAt].v != 0 ? 1.0 : 0.0, re) << what;
            ASSERT_EQ(QL_SUCCESS, ql_imax_all(&re, nullptr, &at, in));
            EXPECT_EQ(maxAt, at) << what;
            EXPECT_EQ(1.0, re) << what;
        }
    }
}

// 64-bit values that one double cannot tell apart are still ordered exactly.
TEST(IReduce, SixtyFourBitIntegersCompareExactly) {
    const long long big = (1LL << 53) + 1;
    const std::vector<long long> s = {big, big - 1, big + 2, big + 1};
    Handle in = hostArray(s, {4});
    checkAll(in.get(), s, {4}, "s64");
    const unsigned long long top = ~0ull;
    const std::vector<unsigned long long> u = {top - 1, top, top - 2, top};
    Handle uin = hostArray(u, {4});
    checkAll(uin.get(), u, {4}, "u64");
}

// Lines holding only the largest or the smallest value of their type, 40
// long along dimension 0 (block tree) and 2 along dimension 1 (walker): the
// slots of threads that read nothing never win against them.
TEST(IReduce, LinesAtTheTypeLimits) {
    const auto check = [](auto v, const char *name) {
        const std::vector<decltype(v)> d(80, v);
        Handle in = hostArray(d, {40, 2});
        checkAll(in.get(), d, {40, 2}, name);
    };
    const float inf = std::numeric_limits<float>::infinity();
    check(inf, "f32 +inf");
    check(-inf, "f32 -inf");
    check(std::numeric_limits<float>::max(), "f32 max");
    check(std::numeric_limits<double>::lowest(), "f64 lowest");
    check(static_cast<unsigned char>(255), "u8 255");
    check(std::numeric_limits<int>::max(), "s32 max");
    check(std::numeric_limits<short>::min(), "s16 min");
    check(std::numeric_limits<unsigned long long>::max(), "u64 max");
    check(std::numeric_limits<long long>::min(), "s64 min");
    check(CFloat{inf, 0}, "c32 inf");
}

TEST(IReduce, RefusesBadArguments) {
    Handle in = hostArray(std::vector<float>{1, 2, 3, 4}, {2, 2});
    Handle out, idx;
    ASSERT_EQ(QL_ERR_INVALID_ARGUMENT, ql_imin(out.out(), idx.out(), in, -1));
    EXPECT_NE(std::string::npos, lastError().find("dim >= 0"));
    ASSERT_EQ(QL_ERR_INVALID_ARGUMENT, ql_imax(out.out(), idx.out(), in, 4));
    EXPECT_NE(std::string::npos, lastError().find("dim < 4"));
    EXPECT_EQ(nullptr, out.get());
    EXPECT_EQ(nullptr, idx.get());

    double re = 1, im = 1;
    unsigned at = 7;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_imin_all(nullptr, &im, &at, in));
    EXPECT_NE(std::string::npos, lastError().find("real_val != NULL"));

    Handle c = hostArray(std::vector<CFloat>{{1, 1}, {3, 0}}, {2});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_imax_all(&re, nullptr, &at, c));
    EXPECT_NE(std::string::npos, lastError().find("imag_val != NULL"));
    EXPECT_EQ(1u, at);

    Handle empty;
    const dim_t none = 0;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, &none, f32));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_imin_all(&re, &im, &at, empty));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_imax_all(&re, &im, &at, empty));
}

// A dim at or beyond the number of dimensions: the input is the values, and
// every position is 0 (a u32 array of the input's extents), empty inputs too.
TEST(IReduce, NothingToReduce) {
    const std::vector<std::pair<std::vector<dim_t>, int>> cases = {
        {{4, 3}, 2}, {{4, 3}, 3}, {{5}, 1}, {{0}, 0}, {{3, 0, 2}, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE("dims " + std::to_string(c.first.size()) + " dim " + std::to_string(c.second));
        size_t n = 1;
        for (dim_t d : c.first) n *= size_t(d);
        std::vector<short> data(n);
        for (size_t i = 0; i < n; i++) data[i] = short(i * 3 % 7);
        Handle in;
        ASSERT_EQ(QL_SUCCESS,
                  ql_create_handle(in.out(), unsigned(c.first.size()), c.first.data(), s16));
        if (n) {
            ASSERT_EQ(QL_SUCCESS, ql_write_array(in, data.data(), n * sizeof(short), qlHost));
        }
        Handle out, idx;
        for (const bool isMin : {true, false}) {
            ASSERT_EQ(QL_SUCCESS, ireduceAlong(isMin, out.out(), idx.out(), in, c.second));
            EXPECT_EQ(dimsOf(in), dimsOf(out));
            EXPECT_EQ(data, readBack<short>(out));
            EXPECT_EQ(dimsOf(in), dimsOf(idx));
            ql_dtype type;
            ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, idx));
            EXPECT_EQ(u32, type);
            EXPECT_EQ(std::vector<unsigned>(n, 0u), readBack<unsigned>(idx));
        }
    }
}

}  // namespace
