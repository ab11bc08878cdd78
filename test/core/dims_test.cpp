// ql::dim4, the sequence helpers, the shape rules and the array descriptor.
#include <ql/dim4.hpp>

#include <core/ArrayInfo.hpp>
#include "core_test_util.hpp"
#include <core/err_common.hpp>
#include <core/util.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using ql::dim4;

namespace {

// The count that stands for "everything": seqElements gives it when the step is zero or too small
// for a finite count.
constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
// The marker for a whole dimension. Its zero step is part of the marker, so code that multiplies
// or divides by the step has to recognise it first.
const ql_seq kSpan = {1, 1, 0};

std::string str(const dim4 &d) {
    return "{" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) +
           "," + std::to_string(d[3]) + "}";
}

// std::to_string prints a double with six decimals, so the DBL_MIN and 1e-310 steps both appear as
// 0.000000 in a failure message.
std::string str(const ql_seq &s) {
    return "{" + std::to_string(s.begin) + "," + std::to_string(s.end) + "," +
           std::to_string(s.step) + "}";
}

// The rank is the position of the last extent that is not 1, not the number of such extents: 1 x 5
// has rank 2 and 5 x 1 x 3 has rank 3. An empty shape has rank 0. 65536 * 65536 = 2^32 fails if
// the product is formed in 32 bits.
TEST(Dim4, ElementsAndNdims) {
    const struct {
        dim4 dims;
        dim_t elements;
        dim_t ndims;
    } cases[] = {
        {dim4(), 0, 0},
        {dim4(1, 1, 1, 1), 1, 1},
        {dim4(7, 1, 1, 1), 7, 1},
        {dim4(1, 5, 1, 1), 5, 2},
        {dim4(5, 1, 3, 1), 15, 3},
        {dim4(5, 1, 1, 2), 10, 4},
        {dim4(0, 5, 1, 1), 0, 0},
        {dim4(65536, 65536, 1, 1), 4294967296LL, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.elements, c.dims.elements()) << str(c.dims);
        EXPECT_EQ(c.ndims, c.dims.ndims()) << str(c.dims);
        // Asking a non-const copy as well makes any non-const overloads agree with the const ones.
        dim4 mutableDims(c.dims);
        EXPECT_EQ(c.ndims, mutableDims.ndims()) << str(c.dims);
        EXPECT_EQ(c.elements, mutableDims.elements()) << str(c.dims);
    }
}

TEST(Dim4, ConstructionAndArithmetic) {
    const dim_t two[] = {4, 5};
    // A count of 0 takes nothing from the array and fills all four extents with 1. That is a shape
    // of one element, unlike dim4(), which has none.
    EXPECT_EQ(dim4(1, 1, 1, 1), dim4(0, two));
    EXPECT_EQ(dim4(4, 5, 1, 1), dim4(2, two));
    const dim_t four[] = {2, 3, 4, 5};
    dim4 d(4, four);
    EXPECT_EQ(dim4(2, 3, 4, 5), d);
    // The extents have to be contiguous, since get() hands them out as a plain array.
    EXPECT_EQ(&d[0] + 3, &d[3]);
    EXPECT_EQ(d.get() + 2, &d[2]);

    const dim4 a(1, 2, 3, 4), b(5, 6, 7, 8);
    EXPECT_EQ(dim4(6, 8, 10, 12), a + b);
    EXPECT_EQ(dim4(4, 4, 4, 4), b - a);
    EXPECT_EQ(dim4(5, 12, 21, 32), a * b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != dim4(1, 2, 3, 4));
    EXPECT_FALSE(a == dim4(1, 2, 3, 5));

    // The chained statement reaches b only if += returns a reference to c. Were it to return a
    // copy, the subtraction would be lost and c would stay at a + b.
    dim4 c = a;
    (c += b) -= a;
    EXPECT_EQ(b, c);
    c *= dim4(2, 2, 2, 2);
    EXPECT_EQ(dim4(10, 12, 14, 16), c);
    c[1] = 9;
    EXPECT_EQ(9, c.get()[1]);
}

// All three fields have to match the marker. The NaN end shows that a zero step with begin 1 is
// not enough.
TEST(SeqHelpers, IsSpan) {
    EXPECT_TRUE(ql::isSpan(kSpan));
    EXPECT_FALSE(ql::isSpan(ql_seq{1, 1, 1}));
    EXPECT_FALSE(ql::isSpan(ql_seq{0, 0, 0}));
    EXPECT_FALSE(ql::isSpan(ql_seq{1, NAN, 0}));
}

// The count is the whole number of steps that fit, plus one: 8.5 / 2 = 4.25 gives 4 + 1 = 5.
// Dividing 10 by DBL_MIN overflows to infinity, which has no defined conversion to an integer, so
// such steps have to saturate to kAll. Negative ends are subtracted as they are, without a parent
// extent: -3 to -1 is 3.
TEST(SeqHelpers, SeqElements) {
    const struct {
        ql_seq seq;
        std::uint64_t count;
    } cases[] = {
        {{0, 9, 1}, 10},          {{9, 0, -1}, 10},        {{0, 9, 2}, 5},
        {{0, 8.5, 2}, 5},         {{3, 3, 1}, 1},          {{0, 10, 0}, kAll},
        {{0, 10, DBL_MIN}, kAll}, {{0, 10, 1e-310}, kAll}, {{-3, -1, 1}, 3},
    };
    for (const auto &c : cases) EXPECT_EQ(c.count, ql::seqElements(c.seq)) << str(c.seq);
}

// Negative ends count back from the parent, so {0, -1, 1} on 10 covers 0 to 9. A begin of -0.5 is
// refused here, although toOffset accepts it and yields 0.
TEST(SeqHelpers, CalcDim) {
    // These strings are the text of the checked conditions themselves, so renaming a variable
    // inside such a check changes the error and fails the comparison.
    const char *kBegin = "seq.begin >= -DBL_MIN && seq.begin < parentDim";
    const char *kEnd = "seq.end < parentDim";
    const struct {
        ql_seq seq;
        dim_t parent;
        dim_t extent;       // when error is null
        const char *error;  // the failed condition
    } cases[] = {
        {kSpan, 7, 7, nullptr},        {{0, -1, 1}, 10, 10, nullptr}, {{-3, -1, 1}, 10, 3, nullptr},
        {{2, 5, 1}, 10, 4, nullptr},   {{0, 9, 3}, 10, 4, nullptr},   {{2, 10, 1}, 10, 0, kEnd},
        {{-0.5, 3, 1}, 10, 0, kBegin}, {{10, 10, 1}, 10, 0, kBegin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(str(c.seq) + " on " + std::to_string(c.parent));
        if (!c.error) {
            EXPECT_EQ(c.extent, ql::calcDim(c.seq, c.parent));
            continue;
        }
        try {
            ql::calcDim(c.seq, c.parent);
            ADD_FAILURE() << "no throw";
        } catch (const common::DimensionError &err) {
            EXPECT_EQ(1, err.argIndex());
            EXPECT_EQ(c.error, err.expected());
            // rfind with position 0 is a prefix test: the reported name has to start at src/, with
            // no build directory before it, while the extension stays open.
            EXPECT_EQ(0u, err.fileName().rfind("src/backend/core/dim4", 0)) << err.fileName();
        }
    }
}

// Refusals write shapes with their extents up to the last that is not 1, at
// least two of them.
TEST(ShapeRules, ShapeText) {
    const struct {
        dim4 dims;
        const char *text;
    } cases[] = {
        {dim4(3, 4, 1, 1), "3x4"},   {dim4(4, 1, 1, 1), "4x1"},     {dim4(1, 4, 1, 1), "1x4"},
        {dim4(2, 3, 5, 1), "2x3x5"}, {dim4(2, 1, 1, 7), "2x1x1x7"}, {dim4(0, 4, 1, 1), "0x4"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.text, common::shapeText(c.dims));
}

// With batch set, an extent of 1 gives way to the other side: 3x4x1x2 with 1x4x5x1 makes 3x4x5x2.
// Taking the larger extent would be wrong for empty arrays, as 0 against 1 has to give 0. Without
// batch the shapes must be equal, even where an extent of 1 could be stretched.
TEST(ShapeRules, GetOutDims) {
    const char *kSame = "ldims == rdims";
    const char *kBatch = "ldims[i] == rdims[i] || ldims[i] == 1 || rdims[i] == 1";
    const struct {
        dim4 l, r;
        bool batch;
        dim4 out;
        const char *error;
    } cases[] = {
        {dim4(3, 4, 1, 1), dim4(3, 4, 1, 1), false, dim4(3, 4, 1, 1), nullptr},
        {dim4(3, 1, 1, 1), dim4(3, 4, 1, 1), false, dim4(), kSame},
        {dim4(3, 1, 1, 1), dim4(3, 4, 1, 1), true, dim4(3, 4, 1, 1), nullptr},
        {dim4(3, 4, 1, 2), dim4(1, 4, 5, 1), true, dim4(3, 4, 5, 2), nullptr},
        {dim4(3, 4, 1, 1), dim4(2, 4, 1, 1), false, dim4(), kSame},
        {dim4(3, 4, 1, 1), dim4(2, 4, 1, 1), true, dim4(), kBatch},
        // An empty extent stays empty against an extent of 1.
        {dim4(0, 4, 1, 1), dim4(1, 4, 1, 1), true, dim4(0, 4, 1, 1), nullptr},
        {dim4(1, 4, 1, 1), dim4(0, 4, 1, 1), true, dim4(0, 4, 1, 1), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(str(c.l) + " vs " + str(c.r) + (c.batch ? " batch" : ""));
        if (!c.error) {
            EXPECT_EQ(c.out, common::getOutDims(c.l, c.r, c.batch));
            continue;
        }
        try {
            common::getOutDims(c.l, c.r, c.batch);
            ADD_FAILURE() << "no throw";
        } catch (const common::DimensionError &err) {
            EXPECT_EQ(1, err.argIndex());
            EXPECT_EQ(c.error, err.expected());
        }
    }
}

// Expects fn to throw QlError with code 203 and the given message.
template <typename Fn>
void expectSizeError(Fn fn, const char *message) {
    // An exception that is not a QlError is not caught here and fails the calling test through
    // GoogleTest.
    try {
        fn();
        ADD_FAILURE() << "no throw";
    } catch (const common::QlError &err) {
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err.errorCode());
        EXPECT_STREQ(message, err.what());
    }
}

TEST(SubArray, ToDims) {
    const dim4 parent(10, 20, 3, 1);
    // Dimensions without a sequence get extent 1, not the parent's extent; kSpan is what keeps a
    // whole dimension, as in the lines below.
    EXPECT_EQ(dim4(5, 1, 1, 1), common::toDims({{0, 4, 1}}, parent));
    EXPECT_EQ(dim4(10, 10, 1, 1), common::toDims({kSpan, {0, 19, 2}}, parent));
    EXPECT_EQ(dim4(3, 20, 2, 1), common::toDims({{-3, -1, 1}, kSpan, {1, 2, 1}, kSpan}, parent));
    // More elements than the dimension holds.
    expectSizeError(
        [&] {
            // A step of 0.5 from 0 to 9 counts 9 / 0.5 + 1 = 19 elements, more than the 10
            // available.
            common::toDims({{0, 9, 0.5}}, parent);
        },
        "Size mismatch between input and output");
    // A zero step that is not the span selects "everything" and may not be taken as an extent.
    expectSizeError(
        [&] {
            common::toDims({{2, 3, 0}}, parent);
        },
        "Size mismatch between input and output");
}

// The offset is the position of begin. Negative values count back from the end (-2 on 10 is 8),
// fractions are cut off (2.7 is 2), and a descending sequence starts at its high index. Dimensions
// without a sequence contribute 0.
TEST(SubArray, ToOffset) {
    const dim4 parent(10, 20, 3, 1);
    const struct {
        ql_seq seq;
        dim_t offset;
    } cases[] = {
        {kSpan, 0},     {{-2, -1, 1}, 8}, {{3, 5, 1}, 3},   {{2.7, 5, 1}, 2},  {{-0.5, 3, 1}, 0},
        {{4, 4, 0}, 0}, {{9, 0, -1}, 9},  {{-1, 0, -1}, 9}, {{-10, -1, 1}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dim4(c.offset, 0, 0, 0), common::toOffset({c.seq}, parent)) << str(c.seq);
    EXPECT_EQ(dim4(1, 19, 2, 0), common::toOffset({{1, 2, 1}, {-1, -1, 1}, {2, 2, 1}}, parent));

    // 10 is one past the end and -11 resolves to -1. The huge values fit no 64-bit integer, and
    // converting such a double is undefined in C++, so the range has to be tested while the value
    // is still floating point.
    const ql_seq outOfRange[] = {{10, 12, 1}, {-11, -1, 1}, {-1e30, -1, 1}, {1e30, 1e30, 1}};
    for (const auto &s : outOfRange) {
        SCOPED_TRACE(str(s));
        expectSizeError([&] { common::toOffset({s}, parent); }, "Index out of range");
    }
    // Every sequence is out of range on an empty dimension.
    for (const auto &s : {kSpan, ql_seq{0, 0, 1}, ql_seq{-1, -1, 1}}) {
        SCOPED_TRACE(str(s));
        expectSizeError([&] { common::toOffset({s}, dim4(0, 1, 1, 1)); }, "Index out of range");
    }
}

TEST(SubArray, SubStrides) {
    const dim4 buffer(10, 20, 3, 1);
    EXPECT_EQ(common::defaultStrides(buffer), common::subStrides({}, buffer));
    // Each stride is the product of the extents before it: 1, 10, 10 * 20 = 200, 200 * 3 = 600.
    EXPECT_EQ(dim4(1, 10, 200, 600), common::defaultStrides(buffer));
    // The span has step 0 but must leave the stride at 10; multiplying by its step would make
    // every column the same one.
    EXPECT_EQ(dim4(2, 10, 200, 600), common::subStrides({{0, 9, 2}, kSpan}, buffer));
    EXPECT_EQ(dim4(-1, 30, 200, 600), common::subStrides({{9, 0, -1}, {0, 19, 3}}, buffer));
    // The step is multiplied before the fraction is cut: 2.5 * 10 = 25. Cutting the step first
    // would give 20. In the first dimension 1.5 * 1 becomes 1.
    EXPECT_EQ(dim4(1, 25, 200, 600), common::subStrides({{0, 9, 1.5}, {0, 19, 2.5}}, buffer));
}

// Describes a densely packed array on device 0 with offset 0, so the predicate tests vary just the
// shape and the type.
common::ArrayInfo infoOf(const dim4 &dims, ql_dtype type = f32) {
    return common::ArrayInfo(0, dims, 0, common::defaultStrides(dims), type);
}

TEST(ArrayInfoTest, DeviceTagAndFields) {
    common::ArrayInfo info(3, dim4(4, 5, 1, 1), 7, dim4(1, 4, 20, 20), s16);
    EXPECT_EQ(3, info.deviceIndex());
    EXPECT_EQ(QL_BACKEND_CUDA, info.getBackendId());
    // The combined id carries the device index in its low bits beside a backend bit, so
    // deviceIndex() has to mask that bit off to return 3.
    EXPECT_EQ(3 | 0x200, info.getDevId());
    EXPECT_EQ(s16, info.getType());
    EXPECT_EQ(7, info.getOffset());
    EXPECT_EQ(20, info.elements());
    EXPECT_EQ(2, info.ndims());

    // The tag can be changed through a const reference, so constness of an ArrayInfo does not mean
    // its device stays fixed. Retagging has to preserve the backend.
    const common::ArrayInfo &frozen = info;
    frozen.setDeviceTag(5);
    EXPECT_EQ(5, info.deviceIndex());
    EXPECT_EQ(QL_BACKEND_CUDA, info.getBackendId());

    // setDims also replaces the strides with dense ones for the new shape, so custom strides must
    // be set after it, not before.
    info.setDims(dim4(2, 3, 4, 1));
    EXPECT_EQ(dim4(1, 2, 6, 24), info.strides());
    info.setStrides(dim4(2, 4, 12, 48));
    EXPECT_EQ(dim4(2, 4, 12, 48), info.strides());

    const common::ArrayInfo copy = info;
    EXPECT_EQ(info.getDevId(), copy.getDevId());
    EXPECT_EQ(info.dims(), copy.dims());
}

// The predicates are not exclusive and do not cover each other. One element is a scalar and not a
// vector; 0x1x1x1 is both empty and a vector, but no column; a line along the third dimension is a
// vector that is neither row nor column.
TEST(ArrayInfoTest, ShapePredicates) {
    const struct {
        dim4 dims;
        bool empty, scalar, row, column, vector;
    } cases[] = {
        {dim4(1, 1, 1, 1), false, true, false, false, false},
        {dim4(0, 1, 1, 1), true, false, false, false, true},
        {dim4(1, 5, 1, 1), false, false, true, false, true},
        {dim4(5, 1, 1, 1), false, false, false, true, true},
        {dim4(1, 1, 5, 1), false, false, false, false, true},
        {dim4(5, 5, 1, 1), false, false, false, false, false},
        {dim4(0, 5, 1, 1), true, false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(str(c.dims));
        const common::ArrayInfo info = infoOf(c.dims);
        EXPECT_EQ(c.empty, info.isEmpty());
        EXPECT_EQ(c.scalar, info.isScalar());
        EXPECT_EQ(c.row, info.isRow());
        EXPECT_EQ(c.column, info.isColumn());
        EXPECT_EQ(c.vector, info.isVector());
    }
}

TEST(ArrayInfoTest, TypePredicates) {
    // complex, double, single, realFloating, integer, bool, floating
    const struct {
        // Held as an int so that the table can include 12, which is cast below. That value is
        // floating yet neither single, double nor realFloating, so isFloating() cannot be built
        // from those three.
        int type;
        const char *flags;
    } cases[] = {
        {f32, "0011001"}, {c32, "1010001"}, {f64, "0101001"}, {c64, "1100001"}, {b8, "0000010"},
        {s32, "0000100"}, {u32, "0000100"}, {u8, "0000100"},  {s64, "0000100"}, {u64, "0000100"},
        {s16, "0000100"}, {u16, "0000100"}, {12, "0000001"},
    };
    for (const auto &c : cases) {
        const common::ArrayInfo info = infoOf(dim4(2, 1, 1, 1), static_cast<ql_dtype>(c.type));
        // The digits have to follow the order given above the table. Complex types also report
        // their precision: c32 is complex and single, c64 complex and double.
        const std::string got = {info.isComplex() ? '1' : '0', info.isDouble() ? '1' : '0',
                                 info.isSingle() ? '1' : '0',  info.isRealFloating() ? '1' : '0',
                                 info.isInteger() ? '1' : '0', info.isBool() ? '1' : '0',
                                 info.isFloating() ? '1' : '0'};
        EXPECT_EQ(c.flags, got) << "type " << c.type;
        // isReal() is the plain opposite of isComplex(), so it holds for integers and b8 too,
        // unlike isRealFloating().
        EXPECT_EQ(!info.isComplex(), info.isReal()) << "type " << c.type;
    }
}

// Strides are compared with the dense ones up to the rank. For 4x1x3 the third stride must be 4 *
// 1 = 4, and 8 leaves gaps. A single element has rank 1, so its first stride still has to be 1,
// while an empty array is linear whatever its strides.
TEST(ArrayInfoTest, IsLinear) {
    const struct {
        dim4 dims, strides;
        bool linear;
    } cases[] = {
        {dim4(4, 5, 1, 1), dim4(1, 4, 20, 20), true},
        {dim4(4, 5, 1, 1), dim4(1, 4, 99, 7), true},  // strides past the rank do not matter
        {dim4(4, 5, 1, 1), dim4(1, 8, 40, 40), false},
        {dim4(4, 5, 1, 1), dim4(2, 8, 40, 40), false},
        {dim4(7, 1, 1, 1), dim4(1, 3, 3, 3), true},
        {dim4(7, 1, 1, 1), dim4(2, 14, 14, 14), false},
        {dim4(1, 1, 1, 1), dim4(1, 1, 1, 1), true},
        {dim4(1, 1, 1, 1), dim4(5, 1, 1, 1), false},
        {dim4(0, 5, 1, 1), dim4(9, 9, 9, 9), true},  // empty
        {dim4(4, 1, 3, 1), dim4(1, 4, 4, 12), true},
        {dim4(4, 1, 3, 1), dim4(1, 4, 8, 24), false},
    };
    for (const auto &c : cases) {
        const common::ArrayInfo info(0, c.dims, 0, c.strides, f32);
        EXPECT_EQ(c.linear, info.isLinear()) << str(c.dims) << " strides " << str(c.strides);
    }
}

// Exact powers are returned unchanged. Above 2^31 the next power does not fit in 32 bits and the
// result is 0, so a caller has to expect 0 for large input as well as for 0.
TEST(CoreHelpers, NextPowerOfTwo) {
    const struct {
        unsigned in, out;
    } cases[] = {{0, 0},
                 {1, 1},
                 {2, 2},
                 {3, 4},
                 {1000, 1024},
                 {1024, 1024},
                 {1025, 2048},
                 {1u << 31, 1u << 31},
                 {(1u << 31) + 1, 0}};
    for (const auto &c : cases) EXPECT_EQ(c.out, common::nextPowerOfTwo(c.in)) << c.in;
}

TEST(CoreHelpers, DecimalTextEnvironmentAndHostMemory) {
    EXPECT_EQ("0", common::toDecimalString(0));
    // The largest 64-bit value shows that the conversion is unsigned; read as signed it would
    // print -1.
    EXPECT_EQ("18446744073709551615", common::toDecimalString(kAll));
    {
        // The variable is set for the lifetime of env, and the inner block ends that lifetime
        // before the second read.
        ScopedEnv env("QL_CORE_TEST_VALUE", std::string("abc def"));
        EXPECT_EQ("abc def", common::readEnvironment("QL_CORE_TEST_VALUE"));
    }
    EXPECT_EQ("", common::readEnvironment("QL_CORE_TEST_VALUE"));
    // The floor is 16 MiB, loose enough not to depend on the machine, yet a failed query that
    // returned 0 would not pass.
    EXPECT_GT(common::physicalHostMemory(), size_t(1) << 24);
}

}  // namespace
