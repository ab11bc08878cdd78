// ql::constant: which entry point each value type reaches for each element
// type, and the value conversions on the way.
#include "api/cpp_test_util.hpp"

#include <cstring>

using cpptest::thrown;

namespace {

// Copies the whole array to the host and reinterprets its leading bytes as T. T must match the
// element type, since nothing here checks it, and the array needs at least one element.
template <typename T>
T firstOf(const ql::array &a) {
    T v;
    std::vector<unsigned char> bytes(a.bytes());
    a.host(bytes.data());
    std::memcpy(&v, bytes.data(), sizeof(T));
    return v;
}

TEST(CppConstant, SixtyFourBitTypesNeverPassThroughADouble) {
    // 2^53 + 1 is the smallest positive integer a double cannot hold. A detour through double
    // would turn it into 2^53, which is what the f64 array below is expected to contain.
    const long long big = (1LL << 53) + 1;
    EXPECT_EQ(big, firstOf<long long>(ql::constant(big, 2, s64)));
    EXPECT_EQ(1LL << 53, static_cast<long long>(firstOf<double>(ql::constant(big, 2, f64))));
    EXPECT_EQ(~0ULL, firstOf<unsigned long long>(ql::constant(~0ULL, 2, u64)));
    // Between the signed and unsigned 64-bit types the bit pattern is kept: all ones reads as -1,
    // and -1 as all ones.
    EXPECT_EQ(-1, firstOf<long long>(ql::constant(~0ULL, 2, s64)));
    EXPECT_EQ(~0ULL, firstOf<unsigned long long>(ql::constant(-1LL, 2, u64)));
    // A char of -1 is widened with its sign and fills all 64 bits, while an unsigned char of 255
    // stays 255.
    EXPECT_EQ(~0ULL, firstOf<unsigned long long>(ql::constant(static_cast<char>(-1), 2, u64)));
    EXPECT_EQ(255, firstOf<long long>(ql::constant(static_cast<unsigned char>(255), 2, s64)));
    // Fractions are cut towards zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(2, firstOf<long long>(ql::constant(2.9, 2, s64)));
    EXPECT_EQ(-2, firstOf<long long>(ql::constant(-2.9, 2, s64)));
    // 2^63 is exact as a float but one past the largest signed 64-bit value, so it has to survive
    // without a signed step in between.
    EXPECT_EQ(1ULL << 63,
              firstOf<unsigned long long>(ql::constant(9223372036854775808.0f, 2, u64)));
    // Values beyond the range saturate at the maximum; a bare C++ cast would be undefined here.
    EXPECT_EQ(~0ULL, firstOf<unsigned long long>(ql::constant(1e30, 2, u64)));
    EXPECT_EQ(1.0, firstOf<double>(ql::constant(true, 2, f64)));
}

TEST(CppConstant, ComplexValuesKeepTheirImaginaryPartOnlyForComplexTypes) {
    const ql::ql_cfloat cf(1, 2);
    const ql::ql_cfloat c32v = firstOf<ql::ql_cfloat>(ql::constant(cf, 2, c32));
    EXPECT_TRUE(c32v == cf);
    const ql::ql_cdouble c64v = firstOf<ql::ql_cdouble>(ql::constant(cf, 2, c64));
    EXPECT_TRUE(c64v == ql::ql_cdouble(1, 2));
    EXPECT_EQ(1.0f, firstOf<float>(ql::constant(cf, 2, f32)));
    EXPECT_EQ(1, firstOf<long long>(ql::constant(cf, 2, s64)));
    // The imaginary part is dropped and the real part 2.5 is then truncated to 2.
    EXPECT_EQ(2, firstOf<unsigned char>(ql::constant(ql::ql_cdouble(2.5, -1), 2, u8)));
    const ql::ql_cdouble realOnly = firstOf<ql::ql_cdouble>(ql::constant(3, 2, c64));
    EXPECT_TRUE(realOnly == ql::ql_cdouble(3, 0));
}

TEST(CppConstant, ShapesAndFailures) {
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}),
              cpptest::extents(ql::constant(7, 3, 2, f32).dims()));
    EXPECT_EQ((std::vector<dim_t>{5, 1, 1, 1}), cpptest::extents(ql::constant(7, 5, f32).dims()));
    EXPECT_EQ((std::vector<dim_t>{2, 3, 4, 5}),
              cpptest::extents(ql::constant(7, 2, 3, 4, 5, s16).dims()));
    EXPECT_EQ(std::vector<float>(6, 7.0f), cpptest::values<float>(ql::constant(7, 3, 2, f32)));

    // A zero extent is an error here, not a request for an empty array.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([] { return ql::constant(1, 0, 4, f32); }).err());
    const ql::exception badType =
        thrown([] { return ql::constant(ql::ql_cdouble(1, 0), 2, static_cast<ql_dtype>(12)); });
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, badType.err());
    // Reported by the double instance that the complex one forwarded to.
    const std::string func =
        std::string(badType.what()).substr(std::string(badType.what()).find("In function"));
    // The search covers only the text from "In function" onwards, so type names earlier in the
    // message cannot affect it. If that marker were absent, substr would throw and the test would
    // fail.
    EXPECT_NE(std::string::npos, func.find("ql::constant"));
    EXPECT_EQ(std::string::npos, func.find("ql_cdouble"));
}

}  // namespace
