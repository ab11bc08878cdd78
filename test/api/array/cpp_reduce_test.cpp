// Reductions of the class interface: scalar forming from the two parts,
// dimension resolution, the NaN forms and the instance types.
#include "api/cpp_test_util.hpp"

using cpptest::extents;
using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

namespace {

// Checks reductions in three forms: to one C++ scalar, along a dimension to an array, and to
// extremes paired with their positions. Expected values are worked by hand from small arrays
// stored column by column, so {1, 2, 3, 4, 5, 6} as 3x2 has the columns {1, 2, 3} and {4, 5, 6}.
// The failing calls check the error code and, where outputs are passed in, that these keep their
// earlier contents.
TEST(CppReduce, WholeArrayScalars) {
    const ql::array a = floats({1, 2, 0, 4.5f}, 4);
    EXPECT_EQ(7.5f, ql::sum<float>(a));
    EXPECT_EQ(7, ql::sum<int>(a));
    EXPECT_EQ(0.0, ql::product<double>(a));
    EXPECT_EQ(9.0, ql::mul<double>(floats({1, 2, 4.5f}, 3)));
    EXPECT_EQ(0.0f, ql::min<float>(a));
    EXPECT_EQ(4.5, ql::max<double>(a));
    EXPECT_EQ(3, ql::count<int>(a));
    EXPECT_EQ(3, a.nonzeros());
    EXPECT_FALSE(ql::allTrue<bool>(a));
    EXPECT_TRUE(ql::anytrue<bool>(a));
    EXPECT_EQ(0.0f, ql::alltrue<float>(a));
    const ql::ql_cdouble c = ql::count<ql::ql_cdouble>(a);
    EXPECT_TRUE(c == ql::ql_cdouble(3, 0));

    const ql::array n = floats({1, float(ql::NaN), 2}, 3);
    // The extra argument stands in for NaN: 1 + 10 + 2 is 13, and 1 * 10 * 2 is 20.
    EXPECT_EQ(13.0, ql::sum<double>(n, 10.0));
    EXPECT_EQ(20.0, ql::product<double>(n, 10.0));

    const ql::ql_cfloat z[2] = {ql::ql_cfloat(1, 2), ql::ql_cfloat(3, -1)};
    const ql::array cz(2, z);
    EXPECT_TRUE(ql::sum<ql::ql_cfloat>(cz) == ql::ql_cfloat(4, 1));
    // A real result type takes only the real part of the sum (4, 1).
    EXPECT_EQ(4.0f, ql::sum<float>(cz));
    EXPECT_TRUE(ql::sum<ql::ql_cfloat>(a) == ql::ql_cfloat(7.5f, 0));

    // The value lies above the signed 64-bit range. Doubles near 2^63 are 2048 apart, so a double
    // holds it exactly while a float would round the 2048 away.
    const unsigned long long big[2] = {(1ULL << 63) + 2048, 5};
    EXPECT_EQ((1ULL << 63) + 2048, ql::max<unsigned long long>(ql::array(2, big)));
}

TEST(CppReduce, AlongADimension) {
    // With no dimension named, a 1x5 array is summed along its second dimension; the first would
    // leave it 1x5.
    EXPECT_EQ((std::vector<dim_t>{1, 1, 1, 1}),
              extents(ql::sum(floats({1, 2, 3, 4, 5}, 1, 5)).dims()));
    const ql::array m = floats({1, 2, 3, 4, 5, 6}, 3, 2);
    EXPECT_EQ((std::vector<float>{6, 15}), values<float>(ql::sum(m)));
    EXPECT_EQ((std::vector<float>{5, 7, 9}), values<float>(ql::sum(m, 1)));
    EXPECT_EQ((std::vector<float>{6, 120}), values<float>(ql::mul(m)));
    EXPECT_EQ((std::vector<float>{1, 4}), values<float>(ql::min(m)));
    EXPECT_EQ((std::vector<float>{4, 5, 6}), values<float>(ql::max(m, 1)));
    EXPECT_EQ(u32, ql::count(m).type());
    EXPECT_EQ(b8, ql::allTrue(m).type());
    EXPECT_EQ(b8, ql::anytrue(m, 1).type());
    // The array has length 1 along dimension 2, so each sum has one term.
    EXPECT_EQ(values<float>(m), values<float>(ql::sum(m, 2)));

    // The form that replaces NaN needs a real dimension and refuses -1.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::sum(m, -1, 0.0); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::product(m, -1, 1.0); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::max(m, 4); }).err());
    // NaN counts as 0: 1 + 0 + 3 is 4.
    EXPECT_EQ((std::vector<float>{4, 10}),
              values<float>(ql::sum(floats({1, float(ql::NaN), 3, 4, 5, 1}, 3, 2), 0, 0.0)));
}

TEST(CppReduce, ExtremesWithPositions) {
    float val = -1;
    unsigned pos = 99;
    // 9 stands at positions 1 and 2, and the first one is reported.
    ql::max(&val, &pos, floats({3, 9, 9, 1}, 4));
    EXPECT_EQ(9.0f, val);
    EXPECT_EQ(1u, pos);
    ql::min(&val, &pos, floats({3, 9, 9, 1}, 4));
    EXPECT_EQ(1.0f, val);
    EXPECT_EQ(3u, pos);
    // Complex values are ranked by magnitude: about 1.41, 3 and 2, so (0, -3) is the largest.
    const ql::ql_cfloat z[3] = {ql::ql_cfloat(1, 1), ql::ql_cfloat(0, -3), ql::ql_cfloat(2, 0)};
    ql::ql_cdouble zmax;
    ql::max(&zmax, &pos, ql::array(3, z));
    EXPECT_TRUE(zmax == ql::ql_cdouble(0, -3));
    EXPECT_EQ(1u, pos);
    int kept = 42;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { ql::max(&kept, &pos, ql::array(0, s32)); }).err());
    EXPECT_EQ(42, kept);

    const ql::array m = floats({1, 7, 3, 4, 5, 6}, 3, 2);
    ql::array vals, idx;
    ql::max(vals, idx, m);
    EXPECT_EQ((std::vector<float>{7, 6}), values<float>(vals));
    EXPECT_EQ(u32, idx.type());
    // Positions count from zero within each column: 7 is at 1 in {1, 7, 3} and 6 at 2 in {4, 5,
    // 6}.
    EXPECT_EQ((std::vector<unsigned>{1, 2}), values<unsigned>(idx));
    ql::min(vals, idx, m, 1);
    EXPECT_EQ((std::vector<float>{1, 5, 3}), values<float>(vals));
    EXPECT_EQ((std::vector<unsigned>{0, 1, 0}), values<unsigned>(idx));
    ql::max(vals, idx, floats({2, 8, 5}, 1, 3));  // -1: the first dimension above 1
    EXPECT_EQ((std::vector<float>{8}), values<float>(vals));
    EXPECT_EQ((std::vector<unsigned>{1}), values<unsigned>(idx));

    // At or beyond the array's dimensions: the input, and a u32 position
    // array of zeros, never a null handle.
    ql::max(vals, idx, m, 2);
    EXPECT_EQ(values<float>(m), values<float>(vals));
    EXPECT_EQ(u32, idx.type());
    EXPECT_EQ((std::vector<unsigned>(6, 0)), values<unsigned>(idx));
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), extents(idx.dims()));

    // A failure leaves both outputs as they were; an output may be the input.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::min(vals, idx, m, 4); }).err());
    EXPECT_EQ(values<float>(m), values<float>(vals));
    EXPECT_EQ(6, idx.elements());
    ql::array a = floats({4, 2, 8}, 3);
    // The input is also the output for the values, so it must be read in full before it is
    // replaced.
    ql::min(a, idx, a);
    EXPECT_EQ((std::vector<float>{2}), values<float>(a));
    EXPECT_EQ((std::vector<unsigned>{1}), values<unsigned>(idx));
}

}  // namespace
