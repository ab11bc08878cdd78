// opencl::scalar, the conversion of a double into one element value.
#include "copy_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace copytest;
using opencl::scalar;

namespace {

TEST(CopyScalar, FloatingTypesRoundAndComplexTypesTakeTheRealPart) {
    EXPECT_EQ(0.1f, scalar<float>(0.1));
    EXPECT_EQ(0.1, scalar<double>(0.1));
    EXPECT_TRUE(sameValue(complexOf<cfloat>(0, 0), scalar<cfloat>(0.0)));
    EXPECT_TRUE(sameValue(complexOf<cfloat>(0.1f, 0), scalar<cfloat>(0.1)));
    EXPECT_TRUE(sameValue(complexOf<cdouble>(5, 0), scalar<cdouble>(5.0)));
}

TEST(CopyScalar, IntegersTruncateTowardZeroAndWrapToTheirWidth) {
    EXPECT_EQ(2, scalar<int>(2.9));
    EXPECT_EQ(-2, scalar<int>(-2.9));
    EXPECT_EQ(-7, scalar<char>(-7.5));
    // C++ leaves a negative double cast straight to an unsigned type undefined; the value wanted
    // is -1 modulo the width, here 256 - 1 = 255.
    EXPECT_EQ(255, scalar<uchar>(-1.0));
    EXPECT_EQ(65535, scalar<ushort>(-1.0));
    EXPECT_EQ(4294967295u, scalar<uint>(-1.0));
    // Above the largest int, 2147483647, so a route through a 32-bit signed integer could not hold
    // it.
    EXPECT_EQ(4294967295u, scalar<uint>(4294967295.0));
    EXPECT_EQ(-9007199254740992ll, scalar<intl>(-9007199254740992.0));
    EXPECT_EQ(0, scalar<int>(std::nan("")));
}

TEST(CopyScalar, UnsignedLongHoldsValuesFrom2To63Exactly) {
    EXPECT_EQ(uintl(1) << 63, scalar<uintl>(9223372036854775808.0));
    // Doubles from 2^63 up to 2^64 lie 2048 apart: this is the next one after 2^63, and 2^64 -
    // 2048 below is the last before 2^64.
    EXPECT_EQ((uintl(1) << 63) + 2048, scalar<uintl>(9223372036854777856.0));
    EXPECT_EQ(18446744073709549568ull, scalar<uintl>(18446744073709549568.0));
    EXPECT_EQ(~uintl(0), scalar<uintl>(-1.0));
    EXPECT_EQ(12345u, scalar<uintl>(12345.75));
}

}  // namespace
