// Arrays made from a shape: constants (their storage rules per type),
// identity matrices, iota and range ramps, and the refused calls of every
// shape entry point.
#include "api/api_test_util.hpp"

#include <ql/data.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace apitest;

namespace {

// A recognisable non-null value to preset an output with. It points to no array and must not be
// dereferenced or released.
ql_array *const kUntouched = reinterpret_cast<ql_array *>(0x1234);

// Makes a constant of host type T and returns its elements. The test for a pending array has to
// come before readBack, which needs the values.
template <typename T>
std::vector<T> constantValues(double value, std::vector<dim_t> dims) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_constant(h.out(), value, static_cast<unsigned>(dims.size()),
                                      dims.data(), dtypeOf<T>()))
        << lastError();
    EXPECT_FALSE(isEvaluated<T>(h));  // a scalar leaf until first needed
    return readBack<T>(h);
}

}  // namespace

TEST(Constant, StoresTheValueByTheRulesOfEachType) {
    // 2^63 is one more than the largest s64 but fits in u64, so a conversion that passes through a
    // signed 64-bit integer cannot produce it.
    const double two63 = 9223372036854775808.0;
    EXPECT_EQ(std::vector<float>(6, 0.1f), constantValues<float>(0.1, {3, 2}));
    EXPECT_EQ(std::vector<double>(2, 0.1), constantValues<double>(0.1, {2}));
    EXPECT_EQ(std::vector<CFloat>(2, (CFloat{0.1f, 0})), constantValues<CFloat>(0.1, {2}));
    EXPECT_EQ(std::vector<CDouble>(2, (CDouble{-3.5, 0})), constantValues<CDouble>(-3.5, {2}));
    // 0.9 is truncated to 0 before the test for non-zero, so it is stored as false.
    EXPECT_EQ(std::vector<Bool8>(2, Bool8{0}), constantValues<Bool8>(0.9, {2}));
    // b8 takes ql_cast's rule after the truncation: 1 for any non-zero value.
    EXPECT_EQ(std::vector<Bool8>(2, Bool8{1}), constantValues<Bool8>(7.2, {2}));
    // Truncation goes towards zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(std::vector<int>(2, -2), constantValues<int>(-2.7, {2}));
    EXPECT_EQ(std::vector<short>(2, -300), constantValues<short>(-300.9, {2}));
    EXPECT_EQ(std::vector<unsigned char>(2, 200), constantValues<unsigned char>(200.5, {2}));
    EXPECT_EQ(std::vector<unsigned long long>(2, 12000000000000000000ull),
              constantValues<unsigned long long>(1.2e19, {2}));
    EXPECT_EQ(std::vector<unsigned long long>(1, 1ull << 63),
              constantValues<unsigned long long>(two63, {1}));
    // Through a double, 2^53 + 1 arrives as 2^53.
    EXPECT_EQ(std::vector<long long>(1, 1ll << 53),
              constantValues<long long>(9007199254740993.0, {1}));
    // Values no integer type holds still give defined results.
    EXPECT_EQ(std::vector<int>(1, 0), constantValues<int>(std::nan(""), {1}));
    // Too large a value saturates: 1e300 becomes the largest s64.
    EXPECT_EQ(std::vector<long long>(1, std::numeric_limits<long long>::max()),
              constantValues<long long>(1e300, {1}));
    // 300 does not fit in a byte. The result must be the truth value 1, not the low byte 300 - 256
    // = 44.
    EXPECT_EQ(std::vector<Bool8>(1, Bool8{1}), constantValues<Bool8>(300, {1}));
}

// Two extents are passed, and the array still reports four.
TEST(Constant, ShapeHasTheGivenExtentsAndOnesBeyond) {
    Handle h;
    const dim_t dims[] = {3, 2};
    ASSERT_EQ(QL_SUCCESS, ql_constant(h.out(), 1.0, 2, dims, f32));
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), dimsOf(h));
}

TEST(Constant, LongAndComplexFormsKeepEveryBit) {
    const dim_t dims[] = {2};
    Handle s, u, c, z;
    // 2^53 + 1 is the first integer a double cannot hold; ql_constant would store 2^53, so the
    // integer entry point must not pass through a double.
    ASSERT_EQ(QL_SUCCESS, ql_constant_long(s.out(), (1ll << 53) + 1, 1, dims));
    EXPECT_EQ(std::vector<long long>(2, (1ll << 53) + 1), readBack<long long>(s));
    // 2^64 - 1 as a double would round up to 2^64, which is already outside u64.
    ASSERT_EQ(QL_SUCCESS, ql_constant_ulong(u.out(), ~0ull, 1, dims));
    EXPECT_EQ(std::vector<unsigned long long>(2, ~0ull), readBack<unsigned long long>(u));
    ASSERT_EQ(QL_SUCCESS, ql_constant_complex(c.out(), 1.5, -0.1, 1, dims, c32));
    EXPECT_EQ(std::vector<CFloat>(2, (CFloat{1.5f, -0.1f})), readBack<CFloat>(c));
    ASSERT_EQ(QL_SUCCESS, ql_constant_complex(z.out(), 1.5, -0.1, 1, dims, c64));
    EXPECT_EQ(std::vector<CDouble>(2, (CDouble{1.5, -0.1})), readBack<CDouble>(z));
}

// An empty fixture: the typed suite runs its test once for each type in AllHostTypes.
template <typename T>
class Identity : public ::testing::Test {};
TYPED_TEST_SUITE(Identity, AllHostTypes);

TYPED_TEST(Identity, HoldsOnesOnTheDiagonalOfEveryMatrix) {
    using T = TypeParam;
    // A square matrix, a wide one whose last two columns hold no one, and a tall one repeated in 2
    // * 2 = 4 matrices.
    const std::vector<std::vector<dim_t>> shapes = {{3, 3}, {2, 4}, {40, 10, 2, 2}};
    for (const auto &shape : shapes) {
        Handle h;
        ASSERT_EQ(QL_SUCCESS, ql_identity(h.out(), static_cast<unsigned>(shape.size()),
                                          shape.data(), dtypeOf<T>()))
            << lastError();
        std::vector<dim_t> d = shape;
        // Missing extents become 1, which makes d comparable with dimsOf and lets the loops below
        // use d[2] and d[3] for any shape.
        d.resize(4, 1);
        ASSERT_EQ(d, dimsOf(h));
        const std::vector<T> got = readBack<T>(h);
        // The expected one and zero come from ql_constant, so the comparison needs no per-type way
        // to write them. Both arrays have one dimension of d[0] elements, of which the first is
        // read.
        Handle ones, zeros;
        ASSERT_EQ(QL_SUCCESS, ql_constant(ones.out(), 1, 1, d.data(), dtypeOf<T>()));
        ASSERT_EQ(QL_SUCCESS, ql_constant(zeros.out(), 0, 1, d.data(), dtypeOf<T>()));
        const T oneValue = readBack<T>(ones)[0], zeroValue = readBack<T>(zeros)[0];
        // k counts the matrices over the last two dimensions together. Storage is column-major: in
        // the 40x10x2x2 case, element (2, 2) of matrix 1 is at (1 * 10 + 2) * 40 + 2 = 482 and
        // must be a one.
        for (dim_t k = 0; k < d[2] * d[3]; k++)
            for (dim_t j = 0; j < d[1]; j++)
                for (dim_t i = 0; i < d[0]; i++)
                    ASSERT_EQ(i == j ? oneValue : zeroValue, got[(k * d[1] + j) * d[0] + i])
                        << "shape " << d[0] << "x" << d[1] << " at (" << i << "," << j << "," << k
                        << ")";
    }
}

namespace {

// Element (x, y, z, w) of an iota of shape s over extents d.
dim_t iotaAt(const std::vector<dim_t> &s, const std::vector<dim_t> &d, dim_t linear) {
    // Splits the linear position into one index per dimension of the tiled array, reduces each to
    // its place inside a tile, then numbers that place in the untiled shape. With s = {2,2,1,1}
    // and d = {4,2,1,1}, position 6 has indices 2 and 1; 2 % 2 leaves 0, so the value is 1 * 2 + 0
    // = 2. Both vectors must have four entries.
    dim_t idx[4];
    for (int k = 0; k < 4; k++) {
        idx[k] = linear % d[k] % s[k];
        linear /= d[k];
    }
    return ((idx[3] * s[2] + idx[2]) * s[1] + idx[1]) * s[0] + idx[0];
}

// The two lists may differ in length; the test pads both with ones.
struct RampCase {
    std::vector<dim_t> shape, tiles;
};

}  // namespace

TEST(Iota, RepeatsTheShapeIndexInEveryTile) {
    // Covers tiling along a dimension the shape does not have ({3} by {1, 2}), fewer tile counts
    // than dimensions ({2, 3} by {1}), and tiling along the first and the last dimension.
    const RampCase cases[] = {{{3}, {1, 2}},
                              {{2, 2}, {2, 1}},
                              {{2, 3}, {1}},
                              {{2, 2, 2}, {1, 1, 1, 2}},
                              {{513, 33}, {1, 2}}};
    for (const RampCase &c : cases) {
        Handle h;
        ASSERT_EQ(QL_SUCCESS,
                  ql_iota(h.out(), static_cast<unsigned>(c.shape.size()), c.shape.data(),
                          static_cast<unsigned>(c.tiles.size()), c.tiles.data(), s32))
            << lastError();
        std::vector<dim_t> s = c.shape, t = c.tiles, d(4);
        s.resize(4, 1);
        t.resize(4, 1);
        // Each extent is the shape's times its tile count: {2, 2} by {2, 1} gives 4x2.
        for (int k = 0; k < 4; k++) d[k] = s[k] * t[k];
        // The extents must agree before the values are compared, since iotaAt takes d as the
        // layout of the result.
        ASSERT_EQ(d, dimsOf(h));
        const std::vector<int> got = readBack<int>(h);
        for (dim_t i = 0; i < static_cast<dim_t>(got.size()); i++)
            ASSERT_EQ(iotaAt(s, d, i), got[i]) << "shape " << s[0] << "x" << s[1] << " at " << i;
    }
}

// The index is counted as an integer and converted to the element type at the end, which shows
// where the type cannot hold it. In u8 it wraps modulo 256, so index 299 gives 43.
TEST(Iota, NarrowAndFloatTypesTakeTheConvertedIndex) {
    const dim_t n300[] = {300}, ones[] = {1};
    Handle u8s;
    ASSERT_EQ(QL_SUCCESS, ql_iota(u8s.out(), 1, n300, 1, ones, u8));
    const auto bytes = readBack<unsigned char>(u8s);
    EXPECT_EQ(0, bytes[256]);
    EXPECT_EQ(43, bytes[299]);
    // The last index is 2^24 + 2. A float holds that number but not 2^24 + 1, which rounds to
    // 2^24. A ramp made by adding 1.0f repeatedly would stay at 2^24 and fail on the last element.
    const dim_t big[] = {(1 << 24) + 3};
    Handle floats;
    ASSERT_EQ(QL_SUCCESS, ql_iota(floats.out(), 1, big, 1, ones, f32));
    const auto f = readBack<float>(floats);
    EXPECT_EQ(16777216.0f, f[(1 << 24) + 1]);
    EXPECT_EQ(16777218.0f, f[(1 << 24) + 2]);
}

TEST(Range, EachElementIsItsIndexAlongTheDimension) {
    const std::vector<dim_t> dims = {1000, 33, 2, 3};
    // A negative dimension such as -5 is accepted and means dimension 0.
    for (int dim : {-5, 0, 1, 2, 3}) {
        Handle h;
        ASSERT_EQ(QL_SUCCESS, ql_range(h.out(), 4, dims.data(), dim, u32)) << lastError();
        const std::vector<unsigned> got = readBack<unsigned>(h);
        const int along = dim < 0 ? 0 : dim;
        // The stride is the number of elements between neighbours along the dimension, the product
        // of the extents before it. For dimension 2 it is 1000 * 33 = 33000, so element 33000 is
        // the first to hold 1 and element 66000 is back at 0.
        dim_t stride = 1;
        for (int k = 0; k < along; k++) stride *= dims[k];
        for (dim_t i = 0; i < static_cast<dim_t>(got.size()); i++)
            ASSERT_EQ(static_cast<unsigned>(i / stride % dims[along]), got[i])
                << "dimension " << dim << " at " << i;
    }
}

TEST(Range, NarrowAndFloatTypesTakeTheConvertedIndex) {
    // Passes the largest s16, 32767: index 32768 wraps to -32768, and index 39999 to 39999 - 65536
    // = -25537.
    const dim_t n40000[] = {40000};
    Handle shorts;
    ASSERT_EQ(QL_SUCCESS, ql_range(shorts.out(), 1, n40000, 0, s16));
    const auto s = readBack<short>(shorts);
    EXPECT_EQ(32767, s[32767]);
    EXPECT_EQ(-32768, s[32768]);
    EXPECT_EQ(-25537, s[39999]);
    // Near 2^24 floats are 2 apart and both odd indices are ties, which go to the even neighbour:
    // 2^24 + 1 rounds down to 16777216 and 2^24 + 3 rounds up to 16777220. Plain truncation would
    // give 16777218 for the second.
    const dim_t big[] = {(1 << 24) + 4};
    Handle floats;
    ASSERT_EQ(QL_SUCCESS, ql_range(floats.out(), 1, big, 0, f32));
    const auto f = readBack<float>(floats);
    EXPECT_EQ(16777216.0f, f[(1 << 24) + 1]);
    EXPECT_EQ(16777220.0f, f[(1 << 24) + 3]);
}

namespace {

// One call that must fail: call passes its argument on as the output pointer, code is the expected
// error, and text is a piece of the error message rather than all of it.
struct RefusedShape {
    const char *name;
    std::function<ql_err(ql_array *out)> call;
    ql_err code;
    const char *text;
};

// Lets GoogleTest print a case by its name in messages instead of dumping the bytes of the struct.
std::ostream &operator<<(std::ostream &os, const RefusedShape &c) { return os << c.name; }

const dim_t kTwo[] = {2, 2};
const dim_t kZero[] = {2, 0};
const dim_t kNegative[] = {-1};
// Each extent is valid alone, but the element count 2^80 does not fit in 64 bits.
const dim_t kHuge[] = {dim_t(1) << 40, dim_t(1) << 40};

// The names become test names, so they must be unique and made of letters, digits or underscores.
// ConstantShapeBeforeType has two errors at once, a zero extent and a bad type, and expects the
// size error: that fixes the order of the checks. IotaFiveDims passes a rank of 5 with a
// two-element array, so the rank must be refused before the extents are read.
const RefusedShape kRefusedShapes[] = {
    {"ConstantNoDims", [](ql_array *o) { return ql_constant(o, 1, 0, kTwo, f32); },
     QL_ERR_INVALID_SIZE, "verifyDims"},
    {"ConstantNoDimsText", [](ql_array *o) { return ql_constant(o, 1, 0, kTwo, f32); },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 1\nExpected: ndims >= 1\n"},
    {"ConstantZeroExtent", [](ql_array *o) { return ql_constant(o, 1, 2, kZero, f32); },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 2\nExpected: dims[i] >= 1\n"},
    {"ConstantNegativeExtent", [](ql_array *o) { return ql_constant(o, 1, 1, kNegative, f32); },
     QL_ERR_INVALID_SIZE, "Expected: dims[i] >= 1\n"},
    {"ConstantTooManyElements", [](ql_array *o) { return ql_constant(o, 1, 2, kHuge, f32); },
     QL_ERR_INVALID_SIZE, "Expected: elementsFit"},
    {"ConstantBadType",
     [](ql_array *o) { return ql_constant(o, 1, 2, kTwo, static_cast<ql_dtype>(12)); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 4\n"},
    {"ConstantShapeBeforeType",
     [](ql_array *o) { return ql_constant(o, 1, 2, kZero, static_cast<ql_dtype>(12)); },
     QL_ERR_INVALID_SIZE, "dims[i] >= 1"},
    {"ComplexConstantRealType",
     [](ql_array *o) { return ql_constant_complex(o, 1, 2, 2, kTwo, f32); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 5\n"},
    {"LongConstantNoDims", [](ql_array *o) { return ql_constant_long(o, 1, 0, kTwo); },
     QL_ERR_INVALID_SIZE, "ndims >= 1"},
    {"UlongConstantZeroExtent", [](ql_array *o) { return ql_constant_ulong(o, 1, 2, kZero); },
     QL_ERR_INVALID_SIZE, "dims[i] >= 1"},
    {"IdentityBadType",
     [](ql_array *o) { return ql_identity(o, 2, kTwo, static_cast<ql_dtype>(-1)); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 3\n"},
    {"IdentityZeroExtent", [](ql_array *o) { return ql_identity(o, 2, kZero, f32); },
     QL_ERR_INVALID_SIZE, "dims[i] >= 1"},
    {"RangeBool", [](ql_array *o) { return ql_range(o, 2, kTwo, 0, b8); }, QL_ERR_UNSUPPORTED_TYPE,
     "Invalid type for argument 4\n"},
    {"RangeComplex", [](ql_array *o) { return ql_range(o, 2, kTwo, 0, c64); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 4\n"},
    {"RangeDimensionFour", [](ql_array *o) { return ql_range(o, 2, kTwo, 4, f32); },
     QL_ERR_INVALID_ARGUMENT, "Invalid rep selection"},
    {"IotaFiveDims", [](ql_array *o) { return ql_iota(o, 5, kTwo, 1, kTwo, f32); },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 1\nExpected: ndims > 0 && ndims <= 4\n"},
    {"IotaNoTileDims", [](ql_array *o) { return ql_iota(o, 1, kTwo, 0, kTwo, f32); },
     QL_ERR_INVALID_SIZE,
     "Invalid dimension for argument 3\nExpected: t_ndims > 0 && t_ndims <= 4\n"},
    {"IotaZeroTile", [](ql_array *o) { return ql_iota(o, 1, kTwo, 2, kZero, f32); },
     QL_ERR_INVALID_SIZE, "dims[i] >= 1"},
    {"IotaTilesOverflow", [](ql_array *o) { return ql_iota(o, 2, kHuge, 2, kHuge, f32); },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 4\n"},
    {"IotaBool", [](ql_array *o) { return ql_iota(o, 1, kTwo, 1, kTwo, b8); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 5\n"},
    {"RandnInteger", [](ql_array *o) { return ql_randn(o, 2, kTwo, s32); }, QL_ERR_UNSUPPORTED_TYPE,
     "Invalid type for argument 3\n"},
    {"RanduZeroExtent", [](ql_array *o) { return ql_randu(o, 2, kZero, f32); }, QL_ERR_INVALID_SIZE,
     "dims[i] >= 1"},
    {"RandnNullDims", [](ql_array *o) { return ql_randn(o, 2, nullptr, f32); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 2\n"},
};

class RefusedShapeCall : public ::testing::TestWithParam<RefusedShape> {};

}  // namespace

TEST_P(RefusedShapeCall, ReportsCodeAndTextAndMakesNoHandle) {
    const RefusedShape &c = GetParam();
    // The output starts as the marker, so a refused call that writes a handle, or even null, is
    // noticed below. It is a plain ql_array because the marker must not be released.
    ql_array out = reinterpret_cast<ql_array>(kUntouched);
    EXPECT_EQ(c.code, c.call(&out));
    EXPECT_EQ(reinterpret_cast<ql_array>(kUntouched), out);
    // The message is that of the most recent failure, so no other library call may come between
    // the refused one and this line.
    EXPECT_NE(std::string::npos, lastError().find(c.text));
}

INSTANTIATE_TEST_SUITE_P(ShapeEntryPoints, RefusedShapeCall, ::testing::ValuesIn(kRefusedShapes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShapeEntryPoints, NullOutputIsRefused) {
    // The extents and the type are valid, which leaves the null output as the one reason to refuse
    // these calls.
    const dim_t dims[] = {2};
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_constant(nullptr, 1, 1, dims, f32));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_identity(nullptr, 1, dims, f32));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_get_seed(nullptr));
}

// Runs on the types a ramp accepts. b8 and the complex types are missing because iota or range
// refuses them, as the table of refused shapes shows.
template <typename T>
class Ramp : public ::testing::Test {};
using RampHostTypes = ::testing::Types<float, double, int, unsigned, unsigned char, long long,
                                       unsigned long long, short, unsigned short>;
TYPED_TEST_SUITE(Ramp, RampHostTypes);

TYPED_TEST(Ramp, EveryRampTypeHoldsTheIndices) {
    using T = TypeParam;
    // Small enough for each type to hold the indices exactly. The iota is 4x2: its first column
    // repeats 0, 1 and its second repeats 2, 3. The range is 3x2 along dimension 1, so each
    // element holds its column number.
    const dim_t shape[] = {2, 2}, tiles[] = {2, 1}, dims[] = {3, 2};
    Handle iota, range;
    ASSERT_EQ(QL_SUCCESS, ql_iota(iota.out(), 2, shape, 2, tiles, dtypeOf<T>())) << lastError();
    EXPECT_EQ((std::vector<T>{0, 1, 0, 1, 2, 3, 2, 3}), readBack<T>(iota));
    ASSERT_EQ(QL_SUCCESS, ql_range(range.out(), 2, dims, 1, dtypeOf<T>())) << lastError();
    EXPECT_EQ((std::vector<T>{0, 0, 0, 1, 1, 1}), readBack<T>(range));
}
