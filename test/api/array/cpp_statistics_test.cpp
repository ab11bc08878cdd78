// Statistics of the class interface: scalar forming from the two parts, the
// dimension rule (negative, narrowed to 32 bits, resolved by the data), and
// the codes of the function interface reaching the caller.
#include "api/cpp_test_util.hpp"

#include <cmath>
#include <limits>

using cpptest::extents;
using cpptest::floats;
using cpptest::ints;
using cpptest::thrown;
using cpptest::values;

namespace {

// A scalar result is formed in floating point and then converted to T. The mean of 1, 2, 3, 5 is
// 2.75, which an integer T cuts toward zero: 2, and -2 for the negated data.
TEST(CppStatistics, WholeArrayScalars) {
    const ql::array a = floats({1, 2, 3, 5}, 4);
    EXPECT_EQ(2.75, ql::mean<double>(a));
    EXPECT_EQ(2, ql::mean<int>(a));
    EXPECT_EQ(-2, ql::mean<int>(floats({-1, -2, -3, -5}, 4)));
    // The squared deviations from 2.75 add up to 8.75. With true the sum is divided by the count,
    // 8.75 / 4 = 2.1875; with false by one less, 8.75 / 3 = 35 / 12.
    EXPECT_EQ(2.1875f, ql::var<float>(a, true));
    EXPECT_FLOAT_EQ(35.0f / 12, ql::var<float>(a, false));
    EXPECT_FLOAT_EQ(std::sqrt(2.1875f), ql::stdev<float>(a));
    // An even count has no middle element, so the median averages the two middle ones, 2 and 3; as
    // long long the 2.5 becomes 2.
    EXPECT_EQ(2.5, ql::median<double>(a));
    EXPECT_EQ(2LL, ql::median<long long>(a));
    // A weight of 0 takes the 5 out: the mean is 6 / 3 and the variance (1 + 0 + 1) / 3, divided
    // by the sum of the weights.
    const ql::array w = floats({1, 1, 1, 0}, 4);
    EXPECT_EQ(2.0, ql::mean<double>(a, w));
    EXPECT_FLOAT_EQ(2.0f / 3, ql::var<float>(a, w));
    EXPECT_NEAR(1.0, ql::corrcoef<double>(a, floats({2, 4, 6, 10}, 4)), 1e-6);

    // The value is 1.5 times 2^63, above the signed 64-bit limit but within the unsigned one, so a
    // conversion by way of a signed integer would not give it.
    const double big[2] = {1.5 * 9223372036854775808.0, 1.5 * 9223372036854775808.0};
    EXPECT_EQ(13835058055282163712ULL, ql::mean<unsigned long long>(ql::array(2, big)));
    const double m = ql::median<float>(ql::array(2, big));
    EXPECT_EQ(float(1.5 * 9223372036854775808.0), m);

    // Complex data: a complex T takes both parts, a real T the real part.
    const ql::ql_cfloat z[2] = {ql::ql_cfloat(1, 1), ql::ql_cfloat(-1, -1)};
    const ql::array cz(2, z);
    EXPECT_TRUE(ql::mean<ql::ql_cfloat>(cz) == ql::ql_cfloat(0, 0));
    // The mean is 0 and each element has squared magnitude 2, so the variance is 4 / 2 = 2 with a
    // zero imaginary part.
    EXPECT_TRUE(ql::var<ql::ql_cdouble>(cz, true) == ql::ql_cdouble(2, 0));
    EXPECT_EQ(2.0, ql::var<double>(cz, true));
    EXPECT_TRUE(ql::mean<ql::ql_cfloat>(a) == ql::ql_cfloat(2.75f, 0));

    // NaN and values beyond an integer T's range convert without undefined
    // behaviour: 0 and the nearest limit.
    EXPECT_EQ(0, ql::mean<int>(floats({1, float(ql::NaN)}, 2)));
    EXPECT_EQ(std::numeric_limits<short>::max(), ql::mean<short>(floats({1e6f, 1e6f}, 2)));
    EXPECT_EQ(0u, ql::mean<unsigned>(floats({-5, -7}, 2)));
}

TEST(CppStatistics, AlongADimension) {
    const ql::array m = floats({1, 2, 3, 4, 5, 9}, 3, 2);
    EXPECT_EQ((std::vector<float>{2, 6}), values<float>(ql::mean(m)));
    EXPECT_EQ((std::vector<float>{2.5f, 3.5f, 6}), values<float>(ql::mean(m, 1)));
    // In the second column the deviations from 6 are -2, -1 and 3, giving 14 / 2 = 7.
    EXPECT_EQ((std::vector<float>{1, 7}), values<float>(ql::var(m, false)));
    EXPECT_EQ((std::vector<float>{2, 5}), values<float>(ql::median(m)));
    EXPECT_EQ(f32, ql::stdev(ints({1, 2, 3}, 3)).type());
    const ql::array w = floats({1, 1, 0, 1, 1, 2}, 3, 2);
    // The second column shows the weighting: (4 + 5 + 2 * 9) / 4 = 6.75.
    EXPECT_EQ((std::vector<float>{1.5f, 6.75f}), values<float>(ql::mean(m, w)));
    EXPECT_EQ((std::vector<float>{0.25f}),
              values<float>(ql::var(floats({1, 2}, 2), floats({1, 1}, 2))));
    EXPECT_EQ((std::vector<dim_t>{1, 2, 1, 1}), extents(ql::cov(m, m, true).dims()));

    // The dimension rule: negative values pick the first extent above 1 of
    // the data array (not the weights'); the low 32 bits count.
    struct Case {
        ql::array in;
        dim_t dim;
        std::vector<dim_t> out;
    };
    // 4294967296 is 2^32, whose low 32 bits are 0, so it means dimension 0. 2147483648 is 2^31,
    // which is negative as a signed 32-bit number and so follows the rule for negative values.
    // Dimension 2 of a column has extent 1, and reducing along it keeps the shape.
    const Case cases[] = {
        {floats({1, 2, 3, 4, 5}, 1, 5), -1, {1, 1, 1, 1}},
        {floats({1, 2, 3, 4, 5}, 1, 5), -7, {1, 1, 1, 1}},
        {m, -1, {1, 2, 1, 1}},
        {m, 4294967296LL, {1, 2, 1, 1}},
        {m, 2147483648LL, {1, 2, 1, 1}},
        {floats({1, 2, 3}, 3), 2, {3, 1, 1, 1}},
        {ql::array(ql::dim4(1, 1, 1, 7)), -1, {1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.out, extents(ql::mean(c.in, c.dim).dims())) << c.dim;
        EXPECT_EQ(c.out, extents(ql::median(c.in, c.dim).dims())) << c.dim;
    }
    const ql::array row = floats({1, 2, 3, 4, 5, 6}, 1, 6);
    // Here -1 resolves to dimension 1: the squared deviations of 1 to 6 add up to 17.5, and 17.5 /
    // 5 is 3.5.
    EXPECT_FLOAT_EQ(3.5f, values<float>(ql::var(row, false, -1))[0]);
    EXPECT_EQ((std::vector<dim_t>{1, 1, 1, 1}),
              extents(ql::mean(row, floats({1, 1, 1, 1, 1, 1}, 1, 6), -1).dims()));
}

TEST(CppStatistics, CodesReachTheCaller) {
    const ql::array f = floats({1, 2, 3, 4}, 4);
    const ql::array d(4, f64);
    const ql::array c(4, c32);
    const ql::array l64(4, s64);
    const ql::array cube(ql::dim4(2, 2, 2, 1), f32);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::corrcoef<double>(f, d); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { ql::corrcoef<float>(c, c); }).err());
    // It is the s64 data that is refused and not the result type: the same T is accepted for f32
    // data in WholeArrayScalars.
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { ql::median<long long>(l64); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { ql::stdev<ql::ql_cfloat>(c); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([&] { ql::var<double>(f, ql::array(4, s32)); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::mean(f, 4); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::cov(cube, cube); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { ql::mean<float>(ql::array(0, f32)); }).err());
}

}  // namespace
