// The constant entry points: values in every element type, exact 64-bit
// integers, lazy results, and the shape and type checks.
#include "api/api_test_util.hpp"

#include <cmath>
#include <limits>

using namespace apitest;

namespace {

// Reads the whole array back and returns its first element; at() throws on an empty result instead
// of reading past the end.
template <typename T>
T first(ql_array arr) {
    return readBack<T>(arr).at(0);
}

TEST(Constant, ConvertsTheValueToTheElementType) {
    // Calls that pass one dimension read only the first extent and make three elements.
    const dim_t dims[2] = {3, 2};
    Handle h;
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 0.9, 2, dims, b8));
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), dimsOf(h));
    // The value is cut to an integer as for the other integer types, so 0.9 becomes 0 in b8 and
    // does not count as true for being nonzero.
    EXPECT_EQ(0u, first<Bool8>(h).v);
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), -2.7, 2, dims, s32));
    EXPECT_EQ(std::vector<int>(6, -2), readBack<int>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 1.25, 1, dims, c64));
    EXPECT_EQ((CDouble{1.25, 0}), first<CDouble>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 0.1, 1, dims, f32));
    EXPECT_EQ(0.1f, first<float>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 1e19, 1, dims, u64));
    EXPECT_EQ(10000000000000000000ULL, first<unsigned long long>(h));
    // Beyond an integer type's range the value saturates; NaN gives 0.
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 1e10, 1, dims, s32));
    EXPECT_EQ(std::numeric_limits<int>::max(), first<int>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), -1.0, 1, dims, u16));
    EXPECT_EQ(0, first<unsigned short>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), std::nan(""), 1, dims, s64));
    EXPECT_EQ(0, first<long long>(h));

    // 2^53 + 1 has no exact double. The integer entry point keeps it, while the same number passed
    // as a double has already been rounded to 2^53 before the call.
    const long long big = (1LL << 53) + 1;
    ASSERT_EQ(QL_SUCCESS, ql_constant_long(h.out(), big, 1, dims));
    EXPECT_EQ(big, first<long long>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), double(big), 1, dims, s64));
    EXPECT_EQ(1LL << 53, first<long long>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant_ulong(h.out(), ~0ULL, 1, dims));
    EXPECT_EQ(~0ULL, first<unsigned long long>(h));
    ASSERT_EQ(QL_SUCCESS, ql_constant_complex(h.out(), 1.5, -2.5, 1, dims, c32));
    EXPECT_EQ((CFloat{1.5f, -2.5f}), first<CFloat>(h));
}

// A constant is a scalar leaf: it takes no device memory until evaluated.
TEST(Constant, IsLazy) {
    // The collection has to come before the snapshot, or memory it frees would show up as a
    // difference. An evaluated result would need 8 MiB, 2^20 elements of 8 bytes.
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    const qltest::Usage before = qltest::usage();
    const dim_t dims[1] = {1 << 20};
    Handle h;
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 3, 1, dims, f64));
    EXPECT_EQ(before, qltest::usage());
}

TEST(Constant, RefusesBadShapesAndTypes) {
    // The number of dimensions decides what is seen: with 2 the zero extent is reached and
    // refused, with 1 only the valid 3 is read, so the calls with a bad type fail for the type
    // alone.
    const dim_t dims[2] = {3, 0};
    const dim_t negative[1] = {-1};
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_constant(&out, 1, 0, dims, f32));
    EXPECT_NE(std::string::npos, qltest::lastError().find("ndims >= 1"));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_constant(&out, 1, 2, dims, f32));
    EXPECT_NE(std::string::npos, qltest::lastError().find("dims[i] >= 1"));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_constant_long(&out, 1, 1, negative));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_constant_ulong(&out, 1, 0, dims));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_constant(&out, 1, 1, dims, static_cast<ql_dtype>(12)));
    // Arguments count from 0, so the type is number 4 here; the complex form takes two values and
    // its type moves to 5.
    EXPECT_NE(std::string::npos, qltest::lastError().find("argument 4"));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_constant_complex(&out, 1, 1, 1, dims, f32));
    EXPECT_NE(std::string::npos, qltest::lastError().find("argument 5"));
    // One variable goes through all the failing calls and is still null, so none of them wrote a
    // handle.
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_constant(nullptr, 1, 1, dims, f32));
}

}  // namespace
