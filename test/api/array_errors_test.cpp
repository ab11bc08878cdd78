// Refused calls of the array, strided-array and sample entry points: their
// codes, the lines of their error texts, and out-parameters left untouched.
#include "api_test_util.hpp"

#include <ql/arith.h>
#include <ql/data.h>

#include <climits>
#include <functional>

using namespace apitest;

namespace {

// A non-null address that belongs to no array. The tests cast it to ql_array and put it in the
// out-parameter before a call, so storing null there is caught as well as storing a new handle. It
// must not be dereferenced or released.
ql_array *const kUntouched = reinterpret_cast<ql_array *>(0x1234);

// One row of kRefused. The call receives only the out-parameter, its other arguments being fixed
// in the lambda, and the text may be any stretch of the message, so a row can pin one line and
// ignore the rest.
struct RefusedCall {
    const char *name;
    std::function<ql_err(ql_array *out)> call;
    ql_err code;
    const char *text;  // a piece the error text holds
};

// GoogleTest prints a failing row through this operator, found by argument-dependent lookup
// because it shares the type's namespace; without it the row would be dumped as raw bytes.
std::ostream &operator<<(std::ostream &os, const RefusedCall &c) { return os << c.name; }

const float kData[64] = {};
// A valid 3 by 4 layout: stride 1 equals extent 0, and the last element lies at 2 * 1 + 3 * 3 =
// 11, within kData. A row that uses it spoils some other argument.
const dim_t kDims2[] = {3, 4};
const dim_t kStrides2[] = {1, 3};

// The type is an int so that a row can pass 12, and the vector's length need not match ndims:
// CreateNoDims passes one extent with ndims 0.
ql_err createArray(ql_array *out, unsigned ndims, std::vector<dim_t> dims, int type) {
    return ql_create_array(out, kData, ndims, dims.data(), static_cast<ql_dtype>(type));
}

ql_err createHandle(ql_array *out, unsigned ndims, std::vector<dim_t> dims, int type) {
    return ql_create_handle(out, ndims, dims.data(), static_cast<ql_dtype>(type));
}

// Dims and strides stay raw pointers so that rows can pass null. The positions in the texts count
// the out-parameter as 0, which makes offset 2, ndims 3, dims 4, strides 5 and type 6.
ql_err createStrided(ql_array *out, dim_t offset, unsigned ndims, const dim_t *dims,
                     const dim_t *strides, int type = f32) {
    return ql_create_strided_array(out, kData, offset, ndims, dims, strides,
                                   static_cast<ql_dtype>(type), qlHost);
}

const std::vector<dim_t> kStridesBad0 = {2, 4};
const std::vector<dim_t> kStridesZero = {1, 0};
const std::vector<dim_t> kDimsNegative = {3, -1};
// Shapes whose strides or element count overflow dim_t, also where an empty
// extent makes the element count 0.
const dim_t kBig = dim_t(1) << 40;
// Strides past the given ones are completed as the previous stride times the previous extent, here
// 2^40 * 2^40. The extent of 0 leaves no element to address, yet the layout is still refused.
const dim_t kEmptyWideDims[] = {0, kBig};
const dim_t kEmptyWideStrides[] = {1, kBig};  // stride 2 would be 2^80
// The last element lies at 1 + (2^32 - 1) * 2^31 = 2^63 - 2^31 + 1, which dim_t holds, while 2^63
// is one above the largest signed 64-bit value.
const dim_t kWideDims[] = {2, dim_t(1) << 32};
const dim_t kWideStrides[] = {1, dim_t(1) << 31};  // reach fits, stride 2 is 2^63

// Rows that break two rules pin the order of the checks: CreateNoDimsBadType expects the size
// error before the type error, and StridedNullDimsFirst expects dims to be named before strides.
// StridedFiveDims passes arrays of two entries with ndims 5, so ndims has to be refused before
// either array is read.
const RefusedCall kRefused[] = {
    {"CreateNoDims", [](ql_array *o) { return createArray(o, 0, {5}, f32); }, QL_ERR_INVALID_SIZE,
     "Invalid dimension for argument 1\nExpected: ndims >= 1\n"},
    {"CreateNoDimsBadType", [](ql_array *o) { return createArray(o, 0, {5}, 12); },
     QL_ERR_INVALID_SIZE, "Expected: ndims >= 1\n"},
    {"CreateFiveDims",
     [](ql_array *o) {
         return createArray(o, 5, {1, 1, 1, 1, 1}, f32);
     },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 1\nExpected: ndims <= 4\n"},
    {"CreateZeroExtent",
     [](ql_array *o) {
         // ql_create_array wants extents of at least 1, while ql_create_handle also takes 0, as
         // the text of its own row shows.
         return createArray(o, 2, {3, 0}, f32);
     },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 2\nExpected: dims[i] >= 1\n"},
    {"CreateNegativeExtent", [](ql_array *o) { return createArray(o, 1, {-2}, f32); },
     QL_ERR_INVALID_SIZE, "Expected: dims[i] >= 1\n"},
    {"CreateBadType", [](ql_array *o) { return createArray(o, 1, {2}, 12); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 4\n"},
    {"CreateNullData", [](ql_array *o) { return ql_create_array(o, nullptr, 2, kDims2, f32); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 1\n"},
    {"HandleBadType", [](ql_array *o) { return createHandle(o, 1, {2}, 12); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 3\n"},
    {"HandleFiveDims",
     [](ql_array *o) {
         return createHandle(o, 5, {1, 1, 1, 1, 1}, f32);
     },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 1\nExpected: ndims <= 4\n"},
    {"HandleNegativeExtent",
     [](ql_array *o) {
         return createHandle(o, 2, {3, -1}, f32);
     },
     QL_ERR_INVALID_SIZE, "Invalid dimension for argument 2\nExpected: d[i] >= 0\n"},
    {"HandleEmptyButStridesOverflow",
     [](ql_array *o) {
         // The strides would be 1, 2^40 and 2^80. The last extent makes the element count 0, so a
         // check of the count alone would let this shape pass.
         return createHandle(o, 3, {kBig, kBig, 0}, f32);
     },
     QL_ERR_INVALID_SIZE, "Expected: elementsFit"},
    {"HandleEmptyLastStrideOverflows",
     [](ql_array *o) {
         // The strides run 1, 2^40, 2^40, 2^80, so only that of dimension 3 overflows.
         return createHandle(o, 4, {kBig, 1, kBig, 0}, u8);
     },
     QL_ERR_INVALID_SIZE, "Expected: elementsFit"},
    {"HandleElementsOverflow",
     [](ql_array *o) {
         // No extent is 0 here: the element count itself is 2^40 * 2^20 * 2^20 = 2^80.
         return createHandle(o, 4, {kBig, 1 << 20, 1 << 20, 1}, u8);
     },
     QL_ERR_INVALID_SIZE, "Expected: elementsFit"},
    {"StridedEmptyButCompletedStrideOverflows",
     [](ql_array *o) { return createStrided(o, 0, 2, kEmptyWideDims, kEmptyWideStrides); },
     QL_ERR_INVALID_ARGUMENT, "Expected: layoutFits"},
    {"StridedCompletedStrideOverflows",
     [](ql_array *o) { return createStrided(o, 0, 2, kWideDims, kWideStrides, u8); },
     QL_ERR_INVALID_ARGUMENT, "Expected: layoutFits"},
    {"StridedNegativeOffset",
     [](ql_array *o) { return createStrided(o, -1, 2, kDims2, kStrides2); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 2\nExpected: offset >= 0\n"},
    {"StridedNoDims", [](ql_array *o) { return createStrided(o, 0, 0, kDims2, kStrides2); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 3\nExpected: ndims >=1 && ndims <= 4\n"},
    {"StridedFiveDims", [](ql_array *o) { return createStrided(o, 0, 5, kDims2, kStrides2); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 3\n"},
    {"StridedNullDimsFirst", [](ql_array *o) { return createStrided(o, 0, 2, nullptr, nullptr); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 4\nExpected: dims_ != NULL\n"},
    {"StridedNullStrides", [](ql_array *o) { return createStrided(o, 0, 2, kDims2, nullptr); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 5\nExpected: strides_ != NULL\n"},
    {"StridedFirstStride",
     [](ql_array *o) { return createStrided(o, 0, 2, kDims2, kStridesBad0.data()); },
     QL_ERR_INVALID_ARGUMENT, "Expected: strides_[0] == 1\n"},
    {"StridedZeroStride",
     [](ql_array *o) { return createStrided(o, 0, 2, kDims2, kStridesZero.data()); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 5\nExpected: strides_[i] > 0\n"},
    {"StridedNegativeExtent",
     [](ql_array *o) { return createStrided(o, 0, 2, kDimsNegative.data(), kStrides2); },
     QL_ERR_INVALID_ARGUMENT, "Invalid argument at index 4\nExpected: dims_[i] >= 0\n"},
    {"StridedBadType", [](ql_array *o) { return createStrided(o, 0, 2, kDims2, kStrides2, 12); },
     QL_ERR_UNSUPPORTED_TYPE, "Invalid type for argument 6\n"},
};

class Refused : public ::testing::TestWithParam<RefusedCall> {};

}  // namespace

TEST_P(Refused, ReportsCodeAndTextAndMakesNoHandle) {
    const RefusedCall &c = GetParam();
    // A plain ql_array rather than a Handle, so that nothing tries to release the marker address
    // when the test ends.
    ql_array out = reinterpret_cast<ql_array>(kUntouched);
    EXPECT_EQ(c.code, c.call(&out));
    EXPECT_EQ(reinterpret_cast<ql_array>(kUntouched), out);
    EXPECT_NE(std::string::npos, lastError().find(c.text));
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(ArrayEntryPoints, Refused, ::testing::ValuesIn(kRefused),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ArrayErrors, StridedChecksOnlyTheGivenStrides) {
    const dim_t dims[] = {4};
    // With ndims 1 only the first entry counts. The 0 after it would be refused, as in
    // StridedZeroStride, if it were looked at.
    const dim_t strides[] = {1, 0, 5};
    Handle a;
    ASSERT_EQ(QL_SUCCESS,
              ql_create_strided_array(a.out(), kData, 0, 1, dims, strides, f32, qlHost));
    // Stride 1 is completed as 1 * 4 = 4, and the missing extents count as 1, so the later strides
    // stay 4.
    EXPECT_EQ((std::vector<dim_t>{1, 4, 4, 4}), stridesOf(a));
}

TEST(ArrayErrors, BroadcastShapeWhoseStridesOverflowIsRefused) {
    // Each operand's strides fit; those of the broadcast result, 2^80 for
    // dimension 2, do not.
    Handle wide, tall, sum;
    // Strides of wide reach 2^40 in dimension 1, those of tall in dimension 2. Extents of 1
    // stretch to the other operand's, giving 2^40 by 2^40 by 0, and the 0 keeps the operands free
    // of elements.
    ASSERT_EQ(QL_SUCCESS, createHandle(wide.out(), 3, {kBig, 1, 0}, f32));
    ASSERT_EQ(QL_SUCCESS, createHandle(tall.out(), 3, {1, kBig, 0}, f32));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_add(sum.out(), wide, tall, true));
    EXPECT_EQ(nullptr, sum.get());
    EXPECT_NE(std::string::npos, lastError().find("strides overflow"));
}

TEST(ArrayErrors, WriteRefusesMoreBytesThanTheArrayHolds) {
    const std::vector<float> values(6, 1.0f);
    Handle a = hostArray(values, {2, 3});
    const std::vector<float> big(7, 2.0f);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_write_array(a, big.data(), 7 * sizeof(float), qlHost));
    EXPECT_NE(std::string::npos, lastError().find("Invalid argument at index 2\n"));
    // The refused 28 bytes must not have been written in part: the 24 bytes of the array still
    // hold the old values.
    EXPECT_EQ(values, readBack<float>(a));
    EXPECT_EQ(QL_SUCCESS, ql_write_array(a, big.data(), 6 * sizeof(float), qlHost));

    // A view offers its own elements: it is packed before it is written.
    Handle parent = hostArray(std::vector<float>(20, 0.0f), {4, 5});
    Handle view = viewOf<float>(parent, {{0, 1, 1}, {1, 2, 1}});
    // The view is 2 by 2, so its limit is 16 bytes. The parent's 20 elements would have room for
    // these 20 bytes, but they do not count.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_write_array(view, big.data(), 5 * sizeof(float), qlHost));
    // Starts as true so that a call that never stored its answer would fail the check below. The
    // refused write must leave the view unpacked, still not an owner.
    bool owner = true;
    ASSERT_EQ(QL_SUCCESS, ql_is_owner(&owner, view));
    EXPECT_FALSE(owner);
    EXPECT_EQ(QL_SUCCESS, ql_write_array(view, big.data(), 4 * sizeof(float), qlHost));
}

TEST(ArrayErrors, NullHandlesAreRefusedAndReleasingNoneSucceeds) {
    bool result = false;
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_is_empty(&result, nullptr));
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_copy_array(&out, nullptr));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(QL_SUCCESS, ql_release_array(nullptr));
}

// An array of a type outside an entry point's list is refused with the
// position of its handle argument, and the answer's place is left as it was.
TEST(ArrayErrors, HandleOfATypeOutsideTheListIsRefusedByPosition) {
    for (const ql_dtype type : {s64, u64, s16, u16}) {
        SCOPED_TRACE(static_cast<int>(type));
        Handle in;
        // Creating the array succeeds for these types, so the refusal further down comes from the
        // entry point's own list.
        ASSERT_EQ(QL_SUCCESS, ql_constant(in.out(), 1, 2, kDims2, type));
        ql_array out = reinterpret_cast<ql_array>(kUntouched);
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_example_function(&out, in, QL_SOMEENUM_ALL));
        EXPECT_NE(std::string::npos, lastError().find("Invalid type for argument 1\n"))
            << lastError();
        EXPECT_EQ(reinterpret_cast<ql_array>(kUntouched), out);
    }
}

// Element types a C caller passes outside the twelve, far outside included,
// are refused by the position of the type argument.
TEST(ArrayErrors, TypeValuesOutsideTheTwelveAreRefused) {
    const dim_t dims[] = {2, 2};
    Handle in = hostArray(std::vector<float>(4, 1.0f), {2, 2});
    // The position counts the out-parameter as 0. The lambdas capture dims and in by reference,
    // which holds because the table lives in the same scope.
    const struct {
        const char *name;
        std::function<ql_err(ql_array *, ql_dtype)> call;
        int position;
    } calls[] = {
        {"create", [&](ql_array *o, ql_dtype t) { return ql_create_array(o, kData, 2, dims, t); },
         4},
        {"handle", [&](ql_array *o, ql_dtype t) { return ql_create_handle(o, 2, dims, t); }, 3},
        {"strided",
         [&](ql_array *o, ql_dtype t) {
             return ql_create_strided_array(o, kData, 0, 2, dims, kStrides2, t, qlHost);
         },
         6},
        {"constant", [&](ql_array *o, ql_dtype t) { return ql_constant(o, 1, 2, dims, t); }, 4},
        {"cast", [&](ql_array *o, ql_dtype t) { return ql_cast(o, in, t); }, 2},
    };
    // 12 is the first value past the twelve. The negative values need a lower bound in a signed
    // comparison, and INT_MIN has a low byte of 0, so it would turn into a valid type if it were
    // narrowed to a byte before the check.
    for (const int value : {12, 16, 255, -1, INT_MIN, INT_MAX}) {
        for (const auto &c : calls) {
            SCOPED_TRACE(std::string(c.name) + " of type " + std::to_string(value));
            ql_array out = reinterpret_cast<ql_array>(kUntouched);
            EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, c.call(&out, static_cast<ql_dtype>(value)));
            EXPECT_EQ(reinterpret_cast<ql_array>(kUntouched), out);
            EXPECT_NE(std::string::npos,
                      lastError().find("Invalid type for argument " + std::to_string(c.position)));
        }
    }
}
