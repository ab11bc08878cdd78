// Shape and data-movement free functions, the reshaping constructors and the
// transposes: each form reaches its entry point with its arguments in order.
#include "api/cpp_test_util.hpp"

using cpptest::extents;
using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

namespace {

// Compares the forms of each shape function with one another or with hand-worked results, mostly
// on these six values. They are laid out column by column, so as 2x3 the columns are {1, 2}, {3,
// 4} and {5, 6}, and a reshape changes the extents but not the order read back. Calls with bad
// arguments are checked by error code.
const std::vector<float> six = {1, 2, 3, 4, 5, 6};

TEST(CppShape, ReshapingForms) {
    const ql::array a = floats(six, 6);
    const dim_t two3[2] = {2, 3};
    const ql::array byPointer = ql::moddims(a, 2, two3);
    // The pointer form is the reference; the other ways to ask for 2x3 must match its extents and
    // leave the element order alone.
    for (const ql::array &b : {ql::moddims(a, ql::dim4(2, 3, 1, 1)), ql::moddims(a, 2, 3),
                               ql::array(a, 2, 3), ql::array(a, ql::dim4(2, 3, 1, 1))}) {
        EXPECT_EQ(extents(byPointer.dims()), extents(b.dims()));
        EXPECT_EQ(six, values<float>(b));
    }
    EXPECT_EQ((std::vector<dim_t>{6, 1, 1, 1}),
              extents(ql::moddims(byPointer, ql::dim4(6, 1, 1, 1)).dims()));
    // Five elements cannot fill 2x3, so the constructor throws.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] {
                                       ql::array b(floats({1, 2, 3, 4, 5}, 5), 2, 3);
                                   }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([&] { return ql::moddims(a, ql::dim4(6, 0, 1, 1)); }).err());
    EXPECT_EQ((std::vector<dim_t>{6, 1, 1, 1}), extents(ql::flat(byPointer).dims()));
}

TEST(CppShape, JoinFlipReorderShiftTile) {
    const ql::array a = floats(six, 2, 3), b = floats({7, 8, 9, 10, 11, 12}, 2, 3);
    EXPECT_EQ((std::vector<dim_t>{4, 3, 1, 1}), extents(ql::join(0, a, b).dims()));
    EXPECT_EQ((std::vector<dim_t>{2, 6, 1, 1}), extents(ql::join(1, a, b).dims()));
    // A join of several arrays must equal joining them pairwise from the left.
    EXPECT_EQ(values<float>(ql::join(1, ql::join(1, a, b), a)),
              values<float>(ql::join(1, a, b, a)));
    EXPECT_EQ(values<float>(ql::join(1, ql::join(1, a, b), ql::join(1, a, b))),
              values<float>(ql::join(1, a, b, a, b)));
    // Joined arrays must share an element type; s32 is not converted to f32.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::join(0, a, a.as(s32)); }).err());

    EXPECT_EQ((std::vector<float>{2, 1, 4, 3, 6, 5}), values<float>(ql::flip(a, 0)));
    EXPECT_EQ(values<float>(ql::transpose(a)), values<float>(ql::reorder(a, 1, 0)));
    // The columns move one place along dimension 1 and the last wraps round to the front.
    EXPECT_EQ((std::vector<float>{5, 6, 1, 2, 3, 4}), values<float>(ql::shift(a, 0, 1)));
    EXPECT_EQ((std::vector<dim_t>{2, 6, 1, 1}), extents(ql::tile(a, 1, 2).dims()));
    // Only the low 32 bits of the count take effect: 2^32 + 2 repeats twice, turning 2 rows into
    // 4.
    const ql::array tiled = ql::tile(a, ql::dim4((1LL << 32) + 2, 1, 1, 1));
    EXPECT_EQ((std::vector<dim_t>{4, 3, 1, 1}), extents(tiled.dims()));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { return ql::tile(a, 0); }).err());
}

TEST(CppShape, SelectAndReplace) {
    const char c[3] = {1, 0, 1};
    const ql::array cond(3, c);
    const ql::array a = floats({1, 2, 3}, 3), b = floats({7, 8, 9}, 3);
    EXPECT_EQ((std::vector<float>{1, 8, 3}), values<float>(ql::select(cond, a, b)));
    EXPECT_EQ((std::vector<float>{1, -1, 3}), values<float>(ql::select(cond, a, -1.0)));
    EXPECT_EQ((std::vector<float>{-1, 8, -1}), values<float>(ql::select(cond, -1.0, b)));

    ql::array target = floats({1, 2, 3}, 3);
    const ql::array before(target);
    // Elements where cond is true stay and the others come from b, so only the middle one changes
    // to 8.
    ql::replace(target, cond, b);
    EXPECT_EQ((std::vector<float>{1, 8, 3}), values<float>(target));
    ql::replace(target, cond, 0.5);
    EXPECT_EQ((std::vector<float>{1, 0.5f, 3}), values<float>(target));
    // The condition must be b8, so the f32 array is refused and the target keeps its values.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::replace(target, a, b); }).err());
    EXPECT_EQ((std::vector<float>{1, 0.5f, 3}), values<float>(target));
}

TEST(CppShape, Transposes) {
    const ql::array a = floats(six, 2, 3);
    EXPECT_EQ((std::vector<float>{1, 3, 5, 2, 4, 6}), values<float>(a.T()));
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), extents(a.T().dims()));

    const ql::ql_cfloat z[2] = {ql::ql_cfloat(1, 2), ql::ql_cfloat(3, -4)};
    const ql::array c(2, z);
    // H transposes and conjugates, turning (1, 2) into (1, -2); T leaves the imaginary sign alone.
    const std::vector<ql::ql_cfloat> h = values<ql::ql_cfloat>(c.H());
    EXPECT_TRUE(h[0] == ql::ql_cfloat(1, -2));
    EXPECT_TRUE(h[1] == ql::ql_cfloat(3, 4));
    EXPECT_TRUE(values<ql::ql_cfloat>(c.T())[0] == ql::ql_cfloat(1, 2));

    ql::array square = floats({1, 2, 3, 4}, 2, 2);
    // A square array has the same extents after transposing, so the result fits where the input
    // was; here 2 and 3 change places.
    ql::transposeInPlace(square);
    EXPECT_EQ((std::vector<float>{1, 3, 2, 4}), values<float>(square));
}

}  // namespace
