// Generated arrays, the seed, diagonals, triangles, differences and the
// array form of ql::seq.
#include "api/cpp_test_util.hpp"

using cpptest::extents;
using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

namespace {

TEST(CppGenerators, ShapesAndValues) {
    // Values are listed column by column: the columns of the 2 by 3 identity are {1,0}, {0,1} and
    // {0,0}.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1, 0, 0}), values<float>(ql::identity(2, 3)));
    EXPECT_EQ((std::vector<dim_t>{3, 3, 2, 1}), extents(ql::identity(3, 3, 2).dims()));
    // The 2 by 2 block has columns {0,1} and {2,3}; tiling it twice along the first dimension
    // repeats each column in place before the next begins.
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1, 2, 3, 2, 3}),
              values<float>(ql::iota(ql::dim4(2, 2, 1, 1), ql::dim4(2, 1, 1, 1))));
    // Counting along dimension 1 gives every element its column index. With -1, as in the next
    // check, the count runs down the rows instead.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2, 2}),
              values<int>(ql::range(ql::dim4(2, 3, 1, 1), 1, s32)));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 1, 0, 1}), values<int>(ql::range(2, 3, 1, 1, -1, s32)));
    // Dimensions are numbered 0 to 3, so 4 is out of range.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([] { return ql::range(ql::dim4(2, 3, 1, 1), 4); }).err());
    EXPECT_EQ(
        QL_ERR_UNSUPPORTED_TYPE,
        thrown([] { return ql::iota(ql::dim4(2, 1, 1, 1), ql::dim4(1, 1, 1, 1), b8); }).err());
    EXPECT_EQ((std::vector<dim_t>{5, 1, 1, 1}), extents(ql::randu(5).dims()));
    EXPECT_EQ(c64, ql::randn(2, 2, c64).type());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([] { return ql::randn(3, s32); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([] { return ql::randu(0, 3); }).err());
}

TEST(CppGenerators, Seed) {
    ql::setSeed(7);
    EXPECT_EQ(7u, ql::getSeed());
    const std::vector<float> first = values<float>(ql::randu(8));
    // Moving to another seed and back shows that setting a seed restarts the sequence, so the same
    // eight values are drawn again.
    ql::setSeed(8);
    ql::setSeed(7);
    EXPECT_EQ(first, values<float>(ql::randu(8)));
}

TEST(CppGenerators, DiagonalsTrianglesDifferences) {
    // Columns are {1,2,3}, {4,5,6} and {7,8,9}. Diagonal -1 is the one below the main diagonal,
    // hence 2 and 6.
    const ql::array m = floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3);
    EXPECT_EQ((std::vector<float>{1, 5, 9}), values<float>(ql::diag(m)));
    EXPECT_EQ((std::vector<float>{2, 6}), values<float>(ql::diag(m, -1)));
    // With false, the vector is placed on a diagonal instead of one being extracted. Three values
    // on diagonal 1 need a side of 3 + 1 = 4.
    EXPECT_EQ((std::vector<dim_t>{4, 4, 1, 1}),
              extents(ql::diag(floats({1, 2, 3}, 3), 1, false).dims()));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 0, 5, 6, 0, 0, 9}), values<float>(ql::lower(m)));
    // The true flag puts ones on the diagonal in place of 1, 5 and 9.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 4, 1, 0, 7, 8, 1}), values<float>(ql::upper(m, true)));
    EXPECT_EQ((std::vector<float>{3, 3, 3, 3, 3, 3}), values<float>(ql::diff1(m, 1)));
    // A second difference shortens the dimension by two, leaving one row: 3 - 2*2 + 1 = 0 in the
    // first column.
    EXPECT_EQ((std::vector<float>{0, 0, 0}), values<float>(ql::diff2(m, 0)));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::diff1(m, 4); }).err());
}

TEST(CppGenerators, SequenceAsArray) {
    // The end is a limit that need not be hit: the next step after 8 would be 10, past 9.
    const ql::array s = ql::seq(0, 9, 2);
    EXPECT_EQ(f32, s.type());
    EXPECT_EQ((std::vector<float>{0, 2, 4, 6, 8}), values<float>(s));
    // The true flag marks a batch sequence, whose values lie along the last dimension instead of
    // the first.
    const ql::array g = ql::seq(ql::seq(0, 3), true);
    EXPECT_EQ((std::vector<dim_t>{1, 1, 1, 4}), extents(g.dims()));
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3}), values<float>(g));
    EXPECT_EQ((std::vector<float>{5, 4, 3}), values<float>(ql::array(ql::seq(5, 3, -1))));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([] { return ql::array(ql::seq()); }).err());
    // A span stands for a whole dimension of some array, so by itself it has no length to
    // generate.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([] { return ql::array(ql::span); }).err());
}

}  // namespace
