// ql_tile, ql_reorder and ql_shift against a host reference.
#include "shape_util.hpp"

#include <algorithm>

namespace {

using namespace shapetest;

template <typename T>
class RearrangeTypes : public ::testing::Test {};
// Tile, reorder and shift share this one suite, so each of their typed tests runs for every type
// in AllHostTypes.
TYPED_TEST_SUITE(RearrangeTypes, AllHostTypes);

// Both tile paths: the kernel (an extent above 1 repeated) and the lazy
// broadcast (only extents of 1 repeated), from a packed array and a view.
TYPED_TEST(RearrangeTypes, TileMatchesReference) {
    using T = TypeParam;
    struct Case {
        Dims in, tiles;
    };
    // The first, second and last cases repeat an extent above 1 and take the kernel: 3x2 by 2x2x2
    // gives 6x4x2, and 600x2 by 1x3x1x2 gives 600x6x1x2. The other three repeat only extents of 1
    // and take the lazy path.
    const Case cases[] = {{{3, 2, 1, 1}, {2, 2, 2, 1}}, {{2, 3, 1, 1}, {2, 1, 1, 1}},
                          {{3, 1, 1, 1}, {1, 4, 1, 1}}, {{1, 1, 1, 1}, {2, 3, 4, 5}},
                          {{2, 3, 1, 1}, {1, 1, 3, 1}}, {{600, 2, 1, 1}, {1, 3, 1, 2}}};
    for (const Case &c : cases) {
        const Host<T> in = distinct<T>(c.in);
        Handle src = toDevice(in);
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_tile(out.out(), src, static_cast<unsigned>(c.tiles[0]),
                          static_cast<unsigned>(c.tiles[1]), static_cast<unsigned>(c.tiles[2]),
                          static_cast<unsigned>(c.tiles[3])));
        expectEqual(tileRef(in, c.tiles), out, dimsText(c.in) + " by " + dimsText(c.tiles));
    }
    Handle keep;
    Host<T> viewed;
    Handle view = stridedView<T>({3, 2, 2, 1}, keep, viewed);
    Handle out;
    // The extents 3 and 2 are repeated, so this is the kernel path reading a view; the result is
    // 6x6x2x2.
    ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), view, 2, 3, 1, 2));
    expectEqual(tileRef(viewed, {2, 3, 1, 2}), out, "view");
}

TYPED_TEST(RearrangeTypes, ReorderAndShiftMatchReference) {
    using T = TypeParam;
    const Host<T> in = distinct<T>({2, 3, 4, 5});
    Handle src = toDevice(in);
    Handle out;
    // The order (2, 0, 3, 1) is not its own inverse, which is (1, 3, 0, 2). As the extents 2, 3, 4
    // and 5 all differ, mixing up source and destination dimensions would give a wrong shape as
    // well as wrong values.
    ASSERT_EQ(QL_SUCCESS, ql_reorder(out.out(), src, 2, 0, 3, 1));
    expectEqual(reorderRef(in, {2, 0, 3, 1}), out, "reorder 2031");
    // Each amount is taken modulo its extent: 1 of 2 stays 1, -4 of 3 is 2, 9 of 4 is 1, and the
    // smallest int of 5 is 2. That last amount cannot be negated within int, so it covers sign
    // handling too.
    ASSERT_EQ(QL_SUCCESS, ql_shift(out.out(), src, 1, -4, 9, -2147483647 - 1));
    expectEqual(shiftRef(in, {1, -4, 9, -2147483647 - 1}), out, "shift");

    Handle keep;
    Host<T> viewed;
    Handle view = stridedView<T>({5, 3, 2, 1}, keep, viewed);
    ASSERT_EQ(QL_SUCCESS, ql_reorder(out.out(), view, 1, 2, 0, 3));
    expectEqual(reorderRef(viewed, {1, 2, 0, 3}), out, "reorder of a view");
    ASSERT_EQ(QL_SUCCESS, ql_shift(out.out(), view, -1, 2, 1, 0));
    expectEqual(shiftRef(viewed, {-1, 2, 1, 0}), out, "shift of a view");
}

TEST(Reorder, EveryPermutationOfFourDimensions) {
    const Host<float> in = distinct<float>({2, 3, 4, 5});
    Handle src = toDevice(in);
    // The start must be the sorted order: next_permutation steps through the orders
    // lexicographically and returns false after the last, so all 24 are reached. The do-while form
    // includes the identity itself.
    Dims p{0, 1, 2, 3};
    do {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_reorder(out.out(), src, static_cast<unsigned>(p[0]),
                                         static_cast<unsigned>(p[1]), static_cast<unsigned>(p[2]),
                                         static_cast<unsigned>(p[3])));
        expectEqual(reorderRef(in, p), out, "order " + dimsText(p));
    } while (std::next_permutation(p.begin(), p.end()));
}

TEST(Reorder, LongOutputRowsAndTheTransposeOrder) {
    // Output extents across the 512 x 32 block: every element written once.
    const Host<int> in = distinct<int>({33, 513, 1, 2});
    Handle src = toDevice(in);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_reorder(out.out(), src, 1, 0, 2, 3));
    expectEqual(reorderRef(in, {1, 0, 2, 3}), out, "33x513x1x2");

    // (1, 0, 2, 3) of a row vector is a reshape into a column.
    const Host<int> row = distinct<int>({1, 5, 1, 1});
    Handle r = toDevice(row);
    ASSERT_EQ(QL_SUCCESS, ql_reorder(out.out(), r, 1, 0, 2, 3));
    EXPECT_EQ((std::vector<dim_t>{5, 1, 1, 1}), dimsOf(out));
    // A 1x5 row has one element per column, so it lies in memory just as a column of 5 does and
    // the values keep their order.
    EXPECT_EQ(row.data, readBack<int>(out));
}

TEST(Reorder, RefusesRepeatsOutOfRangeAndEmptyInputs) {
    Handle src = toDevice(distinct<float>({2, 3, 1, 1}));
    struct Case {
        unsigned x, y, z, w;
        const char *argument;
    };
    // The argument number is the position of the first bad entry plus 2, counting positions from
    // 0. In (0, 0, 2, 3) the repeat at position 1 gives 3, and in (0, 1, 2, 4) the value 4 at
    // position 3 gives 5. For (1, 1, 1, 1) the first repeat, at position 1, is the one reported.
    for (const Case &c : {Case{0, 0, 2, 3, "argument 3"}, Case{0, 1, 2, 4, "argument 5"},
                          Case{1, 1, 1, 1, "argument 3"}}) {
        ql_array out = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_reorder(&out, src, c.x, c.y, c.z, c.w));
        const std::string text = lastError();
        EXPECT_NE(std::string::npos, text.find("rdims[i] == allDims[rdims[i]]")) << text;
        EXPECT_NE(std::string::npos, text.find(c.argument)) << text;
        EXPECT_EQ(nullptr, out);
    }
    const dim_t none[2] = {0, 3};
    Handle empty;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, none, f32));
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_reorder(&out, empty, 0, 1, 2, 3));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_shift(&out, empty, 1, 0, 0, 0));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_tile(&out, empty, 2, 1, 1, 1));
    // lastError belongs to the latest failure, so this text is that of ql_tile; reorder and shift
    // are checked by code alone.
    EXPECT_NE(std::string::npos, lastError().find("info.dims().elements() > 0"));
}

TEST(Shift, WrapsNegativeAndLargeAmounts) {
    // Each element holds its own index, so an expected list reads directly as the source index of
    // every output position.
    const Host<int> v = generate<int>(
        {5, 1, 1, 1}, [](dim_t i, dim_t, dim_t, dim_t) { return static_cast<int>(i); });
    Handle src = toDevice(v);
    struct Case {
        int amount;
        std::vector<int> expected;
    };
    // Element i moves to (i + amount) modulo 5, with the result never negative. So 8 and -7 both
    // act as 3, -1 as 4, and 5 and -5 as 0. The smallest int acts as 2, since 2147483648 leaves 3
    // and -3 + 5 is 2.
    const Case cases[] = {{3, {2, 3, 4, 0, 1}},
                          {-1, {1, 2, 3, 4, 0}},
                          {5, {0, 1, 2, 3, 4}},
                          {-5, {0, 1, 2, 3, 4}},
                          {8, {2, 3, 4, 0, 1}},
                          {-7, {2, 3, 4, 0, 1}},
                          {-2147483647 - 1, {3, 4, 0, 1, 2}}};
    for (const Case &c : cases) {
        Handle out;
        // The amounts 7 and -3 apply to extents of 1, where every shift wraps back to the same
        // element.
        ASSERT_EQ(QL_SUCCESS, ql_shift(out.out(), src, c.amount, 7, -3, 0));
        EXPECT_EQ(c.expected, readBack<int>(out)) << c.amount;
    }
}

TEST(Tile, BroadcastPathIsLazyAndCountsAreChecked) {
    const Host<float> col = distinct<float>({3, 1, 1, 1});
    Handle src = toDevice(col);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), src, 1, 4, 1, 1));
    // This has to come before expectEqual, since reading the values needs them computed and the
    // expression would no longer be pending.
    EXPECT_FALSE(isEvaluated<float>(out)) << "a repeated column is a pending expression";
    expectEqual(tileRef(col, {1, 4, 1, 1}), out, "3x1 by 1x4");

    ql_array none = nullptr;
    // One zero among the counts makes their product 0, so the call is refused rather than giving
    // an empty array.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_tile(&none, src, 2, 0, 1, 1));
    EXPECT_NE(std::string::npos, lastError().find("tileDims.elements() > 0"));
    EXPECT_EQ(nullptr, none);
}

// A tile is a copy: every value keeps its bits, -0 included, on the lazy
// broadcast path (only extents of 1 repeated) as on the kernel path.
TEST(Tile, NegativeZeroKeepsItsSign) {
    // For the f32 column of 2, the counts 2x1x1x1 take the kernel path and the rest the lazy one.
    // The other inputs have one element, so every count there repeats an extent of 1.
    const unsigned counts[][4] = {{1, 1, 1, 1}, {1, 3, 1, 1}, {2, 1, 1, 1}, {1, 1, 2, 2}};
    for (const auto &n : counts) {
        const std::string what = std::to_string(n[0]) + "x" + std::to_string(n[1]) + "x" +
                                 std::to_string(n[2]) + "x" + std::to_string(n[3]);
        Handle f = toDevice(Host<float>{{2, 1, 1, 1}, {-0.0f, 1.0f}});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), f, n[0], n[1], n[2], n[3]));
        const std::vector<float> got = readBack<float>(out);
        // The column of 2 stays whole in every tile, so the output is the pair -0, 1 over and
        // over: even positions hold -0 and odd ones hold 1.
        for (size_t i = 0; i < got.size(); i += 2) {
            // -0 compares equal to 0, so the comparison alone would accept a lost sign; signbit
            // tells the two apart.
            EXPECT_TRUE(got[i] == 0 && std::signbit(got[i])) << what << " f32 at " << i;
            EXPECT_EQ(1.0f, got[i + 1]) << what << " f32 at " << i + 1;
        }
        Handle d = toDevice(Host<double>{{1, 1, 1, 1}, {-0.0}});
        ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), d, n[0], n[1], n[2], n[3]));
        for (double v : readBack<double>(out)) EXPECT_TRUE(std::signbit(v)) << what << " f64";
        Handle c = toDevice(Host<CFloat>{{1, 1, 1, 1}, {CFloat{-0.0f, -0.0f}}});
        ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), c, n[0], n[1], n[2], n[3]));
        for (const CFloat &v : readBack<CFloat>(out))
            EXPECT_TRUE(std::signbit(v.re) && std::signbit(v.im)) << what << " c32 " << v;
        // The real part is +0 and the imaginary part -0, so a path that forced one sign onto both
        // parts would fail here, though the c32 case with two negative zeros would pass it.
        Handle z = toDevice(Host<CDouble>{{1, 1, 1, 1}, {CDouble{0.0, -0.0}}});
        ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), z, n[0], n[1], n[2], n[3]));
        for (const CDouble &v : readBack<CDouble>(out))
            EXPECT_TRUE(!std::signbit(v.re) && std::signbit(v.im)) << what << " c64 " << v;
    }
}

}  // namespace

namespace {

using namespace shapetest;

// A view whose elements along dimension 0 are not adjacent (step 2 there, an
// offset; the interface's own indexing packs such views, other backend
// callers need not) is read through all its strides by every kernel of the
// family.
TEST(ShapeStrides, AFirstStrideOtherThanOneIsHonoured) {
    const Host<int> parent = distinct<int>({7, 4, 1, 1});
    Handle keep = toDevice(parent);
    // Rows 1, 3 and 5 of all four columns: a 3x4 view that starts at offset 1.
    Handle in = viewOf<int>(keep, {{1, 5, 2}, {0, 3, 1}});
    // If the view had been packed, every check below would pass without touching a stride of 2.
    // This stops the test in that case.
    ASSERT_EQ(2, stridesOf(in)[0]);
    const Host<int> h = generate<int>(
        {3, 4, 1, 1}, [&](dim_t i, dim_t j, dim_t, dim_t) { return parent(1 + 2 * i, j, 0, 0); });
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), in, false));
    expectEqual(transposeRef(h, false), out, "transpose");
    ASSERT_EQ(QL_SUCCESS, ql_reorder(out.out(), in, 1, 0, 3, 2));
    expectEqual(reorderRef(h, {1, 0, 3, 2}), out, "reorder");
    ASSERT_EQ(QL_SUCCESS, ql_shift(out.out(), in, 1, -1, 0, 0));
    expectEqual(shiftRef(h, {1, -1, 0, 0}), out, "shift");
    // The extent 3 is repeated, so this takes the kernel path rather than the lazy broadcast.
    ASSERT_EQ(QL_SUCCESS, ql_tile(out.out(), in, 2, 1, 2, 1));
    expectEqual(tileRef(h, {2, 1, 2, 1}), out, "tile");
    // The view is both inputs at once, so its stride must be honoured on either side of the join.
    ASSERT_EQ(QL_SUCCESS, ql_join(out.out(), 1, in, in));
    expectEqual(joinRef<int>(1, {h, h}), out, "join");
    const Host<Bool8> hc = condition({3, 4, 1, 1});
    Handle cond = toDevice(hc);
    Handle other = toDevice(distinct<int>({3, 4, 1, 1}));
    ASSERT_EQ(QL_SUCCESS, ql_select(out.out(), cond, in, other));
    expectEqual(
        generate<int>(
            {3, 4, 1, 1},
            [&](dim_t i, dim_t j, dim_t, dim_t) {
                // The same distinct call that filled other rebuilds its values here, so the
                // extents in both places must be changed together.
                return hc(i, j, 0, 0).v ? h(i, j, 0, 0) : distinct<int>({3, 4, 1, 1})(i, j, 0, 0);
            }),
        out, "select");
}

}  // namespace
