// ql_sort, ql_sort_index and ql_sort_by_key against std::stable_sort of every
// line, for every key type, both orders, dimensions 0 to 3.
#include "common/entry_util.hpp"
#include "sort_util.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace sorttest;

using SortKeyTypes = ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, long long,
                                      unsigned long long, short, unsigned short>;

// Keys with many repeats (so stability shows) and the type's extreme values.
template <typename T>
Host<T> repeatedKeys(const Dims &dims) {
    Host<T> h;
    h.dims = dims;
    h.data.resize(static_cast<size_t>(h.elements()));
    for (size_t n = 0; n < h.data.size(); n++) {
        // v runs over 0..8 in a mixed order: n = 0, 1, 2, 3 give 0, 7, 5, 4. With nine values at
        // most, a line longer than nine must hold equal keys.
        const int v = static_cast<int>((n * 7 + n / 3) % 9);
        // Bool8 has its own branch, where the keys are only 0 and 1, so a line of three or more
        // has ties.
        if constexpr (std::is_same_v<T, Bool8>) {
            h.data[n] = Bool8{static_cast<unsigned char>(v % 2)};
        } else {
            T value = static_cast<T>(v);
            // lowest() and not min(), which for float and double is the smallest positive normal
            // value. For unsigned types lowest() is 0, which adds further ties with v == 0.
            if (v == 7) value = std::numeric_limits<T>::lowest();
            if (v == 8) value = std::numeric_limits<T>::max();
            // Unsigned types keep 5 here, as -3 would wrap to a value close to their maximum.
            if constexpr (std::is_signed_v<T>)
                if (v == 5) value = static_cast<T>(-3);
            h.data[n] = value;
        }
    }
    return h;
}

// Each shape is sorted along all four dimensions, so extents of 1 also test lines of one key,
// which keep their place and get position 0. 130 x 3 has the longest lines.
const Dims kShapes[] = {{5, 1, 1, 1}, {1, 6, 1, 1}, {7, 3, 1, 1},   {4, 3, 2, 2},
                        {3, 1, 5, 1}, {2, 2, 1, 6}, {130, 3, 1, 1}, {1, 1, 1, 1}};

template <typename T>
class SortKeys : public ::testing::Test {};
TYPED_TEST_SUITE(SortKeys, SortKeyTypes);

// Every shape along every dimension in both orders: the sorted values, the
// positions and a carried s32 value array equal the stable reference.
TYPED_TEST(SortKeys, MatchStableReference) {
    using T = TypeParam;
    for (const Dims &dims : kShapes)
        for (unsigned dim = 0; dim < 4; dim++)
            for (bool asc : {true, false}) {
                const std::string what =
                    dimsText(dims) + " dim " + std::to_string(dim) + (asc ? " asc" : " desc");
                const Host<T> keys = repeatedKeys<T>(dims);
                // Equal keys look the same after sorting, so a swap between them shows only in the
                // positions and in these carried values.
                const Host<int> values = distinct<int>(dims, 3);
                // One set of positions, counted within each line, predicts all three calls:
                // applied to the keys it gives the sorted keys, applied to the values the carried
                // ones.
                const Host<unsigned> pos = sortPositions(keys, dim, asc);
                Handle k = toDevice(keys), v = toDevice(values);

                Handle sorted, sortedValues, positions, okeys, ovals;
                ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), k, dim, asc))
                    << what << ": " << qltest::lastError();
                expectSame(applyPositions(keys, pos, dim), sorted, what + " sort");
                ASSERT_EQ(QL_SUCCESS,
                          ql_sort_index(sortedValues.out(), positions.out(), k, dim, asc));
                expectSame(applyPositions(keys, pos, dim), sortedValues, what + " sort_index");
                expectSame(pos, positions, what + " indices");
                ASSERT_EQ(QL_SUCCESS, ql_sort_by_key(okeys.out(), ovals.out(), k, v, dim, asc));
                expectSame(applyPositions(keys, pos, dim), okeys, what + " keys");
                expectSame(applyPositions(values, pos, dim), ovals, what + " values");
            }
}

// Strided views and pending expressions are read through their layout.
TYPED_TEST(SortKeys, ViewsAndPendingInputs) {
    using T = TypeParam;
    Handle keep;
    Host<T> viewed;
    Handle view = stridedView<T>({4, 3, 2, 1}, keep, viewed);
    for (unsigned dim = 0; dim < 3; dim++) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_sort(out.out(), view, dim, false));
        expectSame(applyPositions(viewed, sortPositions(viewed, dim, false), dim), out,
                   "view dim " + std::to_string(dim));
    }
    // With all keys equal, a stable sort must change nothing, so along dimension 1 the position of
    // element (i, j) is j. A sort that reversed ties would give 1 - j.
    const T one = valueAt<T>(1);
    Handle pending = pendingConstant<T>({3, 2}, one);
    Handle out, idx;
    ASSERT_EQ(QL_SUCCESS, ql_sort_index(out.out(), idx.out(), pending, 1, true));
    expectSame(generate<T>({3, 2, 1, 1}, [&](dim_t, dim_t, dim_t, dim_t) { return one; }), out,
               "pending");
    expectSame(generate<unsigned>({3, 2, 1, 1}, [](dim_t, dim_t j, dim_t,
                                                   dim_t) { return static_cast<unsigned>(j); }),
               idx, "pending indices");
}

// Many lines of every short length along each dimension: the lines are
// sorted on their own, none takes elements of its neighbours, and equal
// keys keep their order.
TYPED_TEST(SortKeys, ManyLinesOfEveryShortLength) {
    using T = TypeParam;
    // Lengths 1 to 17 take in each power of two up to 16 and the length after it, where a merge of
    // runs is left with an uneven end.
    for (dim_t len = 1; len <= 17; len++)
        for (unsigned dim : {0u, 1u, 3u})
            for (bool asc : {true, false}) {
                Dims dims{5, 7, 1, 1};
                // The whole shape is replaced before dims[dim] is set, as the reverse order would
                // lose len. It gives 33 lines whose elements lie 33 apart.
                if (dim == 3) dims = Dims{3, 1, 11, 1};
                dims[dim] = len;
                const std::string what =
                    dimsText(dims) + " dim " + std::to_string(dim) + (asc ? " asc" : " desc");
                const Host<T> keys = repeatedKeys<T>(dims);
                const Host<unsigned> pos = sortPositions(keys, dim, asc);
                const Host<short> values = distinct<short>(dims, 5);
                Handle k = toDevice(keys), v = toDevice(values);
                Handle sorted, sv, si, ok, ov;
                ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), k, dim, asc))
                    << what << ": " << qltest::lastError();
                expectSame(applyPositions(keys, pos, dim), sorted, what + " sort");
                ASSERT_EQ(QL_SUCCESS, ql_sort_index(sv.out(), si.out(), k, dim, asc))
                    << what << ": " << qltest::lastError();
                expectSame(applyPositions(keys, pos, dim), sv, what + " sort_index");
                expectSame(pos, si, what + " indices");
                ASSERT_EQ(QL_SUCCESS, ql_sort_by_key(ok.out(), ov.out(), k, v, dim, asc))
                    << what << ": " << qltest::lastError();
                expectSame(applyPositions(values, pos, dim), ov, what + " values");
            }
}

template <typename T>
class SortFloat : public ::testing::Test {};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SortFloat, FloatTypes);

// NaN sorts after every number ascending and before every number descending;
// the other keys stay sorted; -0 and +0 are equal keys and keep their order.
TYPED_TEST(SortFloat, NaNAndInfinitiesInATotalOrder) {
    using T = TypeParam;
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    // Sorted ascending, this line takes its elements from positions 3, 8, 4, 7, 2, 9, 0, 5, 1, 6:
    // -inf, -2, -0, +0, 1, 1, 3, inf and the two NaNs. Descending, it starts with the NaNs at 1
    // and 6, still in that order, since ties are not reversed.
    const std::vector<T> line{3, nan, 1, -inf, T(-0.0), inf, nan, T(0.0), -2, 1};
    for (const Dims &dims : {Dims{10, 1, 1, 1}, Dims{10, 3, 1, 1}, Dims{2, 10, 1, 1}})
        for (unsigned dim : {0u, 1u})
            for (bool asc : {true, false}) {
                // The line has ten keys, so only a dimension of extent 10 is sorted: 2 x 10 runs
                // along dimension 1 and skips dimension 0.
                if (dims[dim] != 10) continue;
                const Host<T> keys = generate<T>(dims, [&](dim_t i, dim_t j, dim_t, dim_t) {
                    // Line m starts at key m and wraps around, so the lines hold the same keys in
                    // different orders and a NaN opens the second.
                    return line[static_cast<size_t>(dim == 0 ? (i + j) % 10 : (j + i) % 10)];
                });
                const Host<int> values = distinct<int>(dims, 1);
                const Host<unsigned> pos = sortPositions(keys, dim, asc);
                const std::string what =
                    dimsText(dims) + " dim " + std::to_string(dim) + (asc ? " asc" : " desc");
                Handle k = toDevice(keys), v = toDevice(values);
                Handle sorted, ok, ov, sv, si;
                ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), k, dim, asc));
                // expectEqual would fail on correct output here, because it compares with == and a
                // NaN is not equal to itself.
                expectSame(applyPositions(keys, pos, dim), sorted, what);
                ASSERT_EQ(QL_SUCCESS, ql_sort_by_key(ok.out(), ov.out(), k, v, dim, asc));
                expectSame(applyPositions(values, pos, dim), ov, what + " values");
                ASSERT_EQ(QL_SUCCESS, ql_sort_index(sv.out(), si.out(), k, dim, asc));
                expectSame(pos, si, what + " indices");
            }
}

// Long lines of keys whose bits a sort must keep: NaNs of either sign and
// with payloads, subnormals, both zeros, infinities and the extremes, with
// many repeats. The stable sorts give the reference's elements bit for bit
// and its positions; the sort of a single line gives the same keys (by
// value) with as many negative zeros and negative NaNs as it was given.
TYPED_TEST(SortFloat, KeysKeepTheirBitsInLongLines) {
    using T = TypeParam;
    using L = std::numeric_limits<T>;
    // Negating a NaN flips its sign bit and leaves it a NaN. A sort that ordered keys by their
    // sign and magnitude bits would put this one below -infinity.
    const T negativeNaN = -L::quiet_NaN();
    const T payloadNaN = std::nan("7");
    const std::vector<T> pool{negativeNaN, L::denorm_min(), -L::denorm_min(), T(-0.0),
                              T(0.0),      L::infinity(),   -L::infinity(),   L::max(),
                              L::lowest(), payloadNaN,      T(1.5),           T(-1.5),
                              L::min()};
    // signbit is needed to see these signs: -0 < 0 is false, and so is NaN < 0 whatever the sign
    // of the NaN.
    const auto signBit = [](T v) { return std::signbit(v); };
    for (const Dims &dims : {Dims{3001, 1, 1, 1}, Dims{1001, 3, 1, 1}, Dims{2, 1500, 1, 1}})
        for (bool asc : {true, false}) {
            const unsigned dim = dims[0] == 2 ? 1u : 0u;
            const Host<T> keys = generate<T>(dims, [&](dim_t i, dim_t j, dim_t, dim_t) {
                // 13 is the size of pool and must change with it. i = 2, j = 1 gives (14 + 3 + 2)
                // % 13 = 6, which is -infinity. As 7 and 13 share no factor, column 0 meets all 13
                // keys in each 13 rows, so the column of 3001 holds over 200 copies of each.
                return pool[static_cast<size_t>((i * 7 + j * 3 + (i * j) % 5) % 13)];
            });
            const Host<unsigned> pos = sortPositions(keys, dim, asc);
            const Host<T> want = applyPositions(keys, pos, dim);
            const std::string what =
                dimsText(dims) + " dim " + std::to_string(dim) + (asc ? " asc" : " desc");
            Handle k = toDevice(keys);
            Handle sv, si;
            ASSERT_EQ(QL_SUCCESS, ql_sort_index(sv.out(), si.out(), k, dim, asc))
                << what << ": " << qltest::lastError();
            expectSame(pos, si, what + " indices");
            const std::vector<T> got = readBack<T>(sv);
            // memcmp below reads got.size() elements from both buffers, so the sizes have to match
            // first; ASSERT ends the test otherwise.
            ASSERT_EQ(want.data.size(), got.size());
            // Comparing bytes tells -0 from +0 and one NaN from another, which == cannot. It is
            // fair only because the sort is stable, so equal keys have one right order.
            EXPECT_EQ(0, std::memcmp(want.data.data(), got.data(), got.size() * sizeof(T)))
                << what << " sort_index values bit for bit";
            Handle sorted;
            ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), k, dim, asc))
                << what << ": " << qltest::lastError();
            expectSame(want, sorted, what + " sort");
            const std::vector<T> plain = readBack<T>(sorted);
            // Equal keys are not required to keep their order in ql_sort, so bytes are not
            // compared. The count of sign bits still catches a sort that gives back +0 for -0 or
            // drops the sign of a NaN.
            EXPECT_EQ(std::count_if(want.data.begin(), want.data.end(), signBit),
                      std::count_if(plain.begin(), plain.end(), signBit))
                << what << " sort keeps the signs";
        }
}

template <typename T>
class SortValues : public ::testing::Test {};
TYPED_TEST_SUITE(SortValues, AllHostTypes);

// Values of every type, complex included, travel with s32 keys.
TYPED_TEST(SortValues, CarriedWithKeys) {
    using T = TypeParam;
    // Column 0 holds 0, lowest, -3, 4, 2, 0, so its positions are 1, 2, 0, 5, 4, 3: the two zeros
    // keep the order 0, 5.
    const Host<int> keys = repeatedKeys<int>({6, 2, 1, 1});
    const Host<T> values = distinct<T>({6, 2, 1, 1}, 2);
    for (unsigned dim : {0u, 1u}) {
        const Host<unsigned> pos = sortPositions(keys, dim, true);
        Handle k = toDevice(keys), v = toDevice(values), ok, ov;
        ASSERT_EQ(QL_SUCCESS, ql_sort_by_key(ok.out(), ov.out(), k, v, dim, true));
        expectEqual(applyPositions(values, pos, dim), ov, "dim " + std::to_string(dim));
    }
}

TEST(Sort, ExamplesAndNewHandles) {
    const Host<float> column = generate<float>({5, 1, 1, 1}, [](dim_t i, dim_t, dim_t, dim_t) {
        return std::vector<float>{3, 1, 2, 5, 4}[static_cast<size_t>(i)];
    });
    Handle in = toDevice(column), out, values, idx;
    ASSERT_EQ(QL_SUCCESS, ql_sort(out.out(), in, 0, true));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5}), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_sort_index(values.out(), idx.out(), in, 0, true));
    // Positions name where each sorted key stood in the input: 1 was at 1, 2 at 2, 3 at 0, 4 at 4
    // and 5 at 3.
    EXPECT_EQ((std::vector<unsigned>{1, 2, 0, 4, 3}), readBack<unsigned>(idx));
    EXPECT_EQ(u32, [&] {
        ql_dtype t;
        EXPECT_EQ(QL_SUCCESS, ql_get_type(&t, idx));
        return t;
    }());
    // An already sorted input still gives a new array; releasing it keeps the input.
    Handle again;
    ASSERT_EQ(QL_SUCCESS, ql_sort(again.out(), out, 0, true));
    EXPECT_NE(again.get(), out.get());
    again.reset();
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5}), readBack<float>(out));
    EXPECT_EQ((std::vector<float>{3, 1, 2, 5, 4}), readBack<float>(in));
}

// More columns than a grid's y extent allows.
TEST(Sort, ManyShortColumns) {
    // Dimension 0 makes each column a line, so this is 70000 sorts of four keys, and columns left
    // out of the work would come back unsorted.
    const Dims dims{4, 70000, 1, 1};
    const Host<int> keys = repeatedKeys<int>(dims);
    Handle in = toDevice(keys), out;
    ASSERT_EQ(QL_SUCCESS, ql_sort(out.out(), in, 0, false));
    expectSame(applyPositions(keys, sortPositions(keys, 0, false), 0), out, "4x70000");
}

// 16-bit keys with as many lines as a 32-bit key holds next to their bits
// (65536) and one line more, both orders: the same stable sort of every line
// either side of the bound.
TEST(Sort, LineCountsAroundTheNarrowKeyBound) {
    // The first argument only carries a type: decltype(zero) picks T, so one lambda serves both
    // key types.
    const auto check = [](auto zero, const char *type, const Dims &dims, unsigned dim) {
        using T = decltype(zero);
        const Host<T> keys = repeatedKeys<T>(dims);
        const Host<int> values = distinct<int>(dims, 4);
        Handle k = toDevice(keys), v = toDevice(values);
        for (bool asc : {true, false}) {
            const std::string what =
                std::string(type) + " " + dimsText(dims) + (asc ? " asc" : " desc");
            const Host<unsigned> pos = sortPositions(keys, dim, asc);
            Handle sorted, sv, si, ok, ov;
            ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), k, dim, asc))
                << what << ": " << qltest::lastError();
            expectSame(applyPositions(keys, pos, dim), sorted, what + " sort");
            ASSERT_EQ(QL_SUCCESS, ql_sort_index(sv.out(), si.out(), k, dim, asc))
                << what << ": " << qltest::lastError();
            expectSame(pos, si, what + " indices");
            ASSERT_EQ(QL_SUCCESS, ql_sort_by_key(ok.out(), ov.out(), k, v, dim, asc))
                << what << ": " << qltest::lastError();
            expectSame(applyPositions(values, pos, dim), ov, what + " values");
        }
    };
    for (const Dims &dims : {Dims{3, 65536, 1, 1}, Dims{3, 65537, 1, 1}}) {
        check(short{}, "s16", dims, 0);
        check(static_cast<unsigned short>(0), "u16", dims, 0);
    }
}

TEST(Sort, Errors) {
    const std::vector<float> four{1, 2, 3, 4};
    // row has the same four elements as f in the shape 1 x 4, so only the comparison of extents
    // can refuse the pair.
    Handle f = hostArray<float>(four, {4}), row = hostArray<float>(four, {1, 4});
    Handle c = hostArray<CFloat>({{1, 0}, {2, 0}}, {2});
    // The empty array is complex as well, and sorting it is expected to report the size, so the
    // size check must come before the type check.
    Handle empty(
        makeHandle<detail::cfloat>(detail::emptyArray<detail::cfloat>(ql::dim4(0, 1, 1, 1))));
    ql_array out = nullptr, out2 = nullptr;
    struct Case {
        const char *what;
        ql_err got, expected;
        const char *text;
    };
    // The calls run while cases is being built, in the order listed, and the loop only looks at
    // their saved codes. out and out2 start as null and are shared by all cases, so the null
    // checks show that no refused call stored a handle.
    const Case cases[] = {
        {"sort complex", ql_sort(&out, c, 0, true), QL_ERR_UNSUPPORTED_TYPE, nullptr},
        {"sort_index complex", ql_sort_index(&out, &out2, c, 0, true), QL_ERR_UNSUPPORTED_TYPE,
         nullptr},
        {"sort empty", ql_sort(&out, empty, 0, true), QL_ERR_INVALID_SIZE, "info.elements() > 0"},
        {"sort_index empty", ql_sort_index(&out, &out2, empty, 0, true), QL_ERR_INVALID_SIZE,
         "info.elements() > 0"},
        {"by_key empty", ql_sort_by_key(&out, &out2, empty, empty, 0, true), QL_ERR_INVALID_SIZE,
         "kinfo.elements() > 0"},
        {"by_key shapes", ql_sort_by_key(&out, &out2, f, row, 0, true), QL_ERR_INVALID_SIZE,
         "kinfo.dims() == vinfo.dims()"},
        {"by_key complex keys", ql_sort_by_key(&out, &out2, c, c, 0, true), QL_ERR_TYPE_MISMATCH,
         "Type mismatch inputs"},
        {"sort dim 4", ql_sort(&out, f, 4, true), QL_ERR_NOT_SUPPORTED, "Not Supported"},
        {"by_key dim 4", ql_sort_by_key(&out, &out2, f, f, 4, true), QL_ERR_NOT_SUPPORTED,
         "Not Supported"},
        {"sort_index dim 4", ql_sort_index(&out, &out2, f, 4, true), QL_ERR_NOT_SUPPORTED,
         "Not Supported"},
    };
    for (const Case &cs : cases) {
        EXPECT_EQ(cs.expected, cs.got) << cs.what;
        EXPECT_EQ(nullptr, out) << cs.what;
        EXPECT_EQ(nullptr, out2) << cs.what;
    }
    // The texts, checked once more per case so that each last error is current.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_sort_by_key(&out, &out2, f, row, 0, true));
    EXPECT_NE(std::string::npos, lastError().find("kinfo.dims() == vinfo.dims()"));
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH, ql_sort_by_key(&out, &out2, c, c, 0, true));
    EXPECT_NE(std::string::npos, lastError().find("Type mismatch inputs"));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_sort(&out, f, 7, true));
    EXPECT_NE(std::string::npos, lastError().find("Not Supported"));
    // One code for one mistake: every sort refuses a dimension above 3 alike.
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_sort_index(&out, &out2, f, 5, true));
    EXPECT_NE(std::string::npos, lastError().find("Not Supported"));
}

}  // namespace
