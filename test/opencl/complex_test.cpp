/*
 * Checks the host-side complex helpers on cfloat and cdouble: arithmetic, equality and, where the
 * two types differ, overflow. Operands come from make, and results are compared part by part
 * through complexEquals.
 */
#include <complex.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

using namespace opencl;

namespace {
// Real part in s[0], imaginary in s[1], each cast to the part type, so cfloat values are rounded
// to float.
template <typename C>
C make(double re, double im) {
    C c;
    c.s[0] = static_cast<std::remove_reference_t<decltype(c.s[0])>>(re);
    c.s[1] = static_cast<std::remove_reference_t<decltype(c.s[1])>>(im);
    return c;
}
}  // namespace

template <typename C>
class OpenCLComplex : public testing::Test {};
using ComplexTypes = testing::Types<cfloat, cdouble>;
TYPED_TEST_SUITE(OpenCLComplex, ComplexTypes);

TYPED_TEST(OpenCLComplex, Arithmetic) {
    using C = TypeParam;
    const C a = make<C>(1, 2), b = make<C>(3, -4);
    // (1*3 - 2*(-4)) + (1*(-4) + 2*3)i = 11 + 2i; small whole numbers keep the comparison exact.
    EXPECT_TRUE(complexEquals(multiplyComplex(a, b), make<C>(11, 2)));
    EXPECT_TRUE(complexEquals(addComplex(a, b), make<C>(4, -2)));
    EXPECT_TRUE(complexEquals(divideComplexByReal(b, 2.0), make<C>(1.5, -2)));
    EXPECT_EQ(5, complexMagnitude(make<C>(3, 4)));
    EXPECT_EQ(3, realPart(b));
    EXPECT_EQ(-4, imagPart(b));
    EXPECT_TRUE(complexEquals(complexFromReal<C>(2.5), make<C>(2.5, 0)));
}

TYPED_TEST(OpenCLComplex, NanAndSignedZero) {
    using C = TypeParam;
    const C nan = make<C>(std::nan(""), 0);
    EXPECT_FALSE(complexEquals(nan, nan));
    EXPECT_TRUE(complexNotEquals(nan, nan));
    // Parts compare by value, not by bits: -0.0 equals 0.
    EXPECT_TRUE(complexEquals(make<C>(0, -0.0), make<C>(0, 0)));
}

TEST(OpenCLComplexRanges, OverflowFollowsThePartType) {
    // The result 5e20 fits a float, but the square 9e40 exceeds its maximum, about 3.4e38.
    EXPECT_TRUE(std::isinf(complexMagnitude(make<cfloat>(3e20, 4e20))));
    EXPECT_DOUBLE_EQ(5e20, complexMagnitude(make<cdouble>(3e20, 4e20)));
    const cfloat big = complexFromReal<cfloat>(1e40);
    EXPECT_TRUE(std::isinf(big.s[0]));
    EXPECT_EQ(0.0f, big.s[1]);
}
