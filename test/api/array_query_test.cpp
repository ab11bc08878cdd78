// The shape and type queries of a handle, over a table of shapes and types.
#include "api_test_util.hpp"

using namespace apitest;

namespace {

// Checks what a handle reports about its shape and element type against two tables of expected
// answers. The shape table feeds a parameterized test that creates one f32 array per entry; the
// type table is looped over inside a single test with a fixed 2 by 2 shape. Both pass their
// yes-or-no queries through ask, which turns the status-plus-output call into a plain bool. A last
// test covers creation with zero dimensions and with a zero extent.
struct Shape {
    const char *name;
    std::vector<dim_t> dims;  // for ql_create_handle
    dim_t elements;
    // The position of the last extent other than 1, so {1, 1, 4} has 3 and {2, 1, 1, 3} has 4. A
    // scalar has 1 and an empty array 0.
    unsigned ndims;
    // The flags overlap: a row or column is also a vector, while {1, 1, 4} is a vector but neither
    // of those. A scalar is none of the three.
    bool empty, scalar, row, column, vector;
};

// GoogleTest prints a parameter through this operator, so a failure shows the shape's name instead
// of raw bytes.
std::ostream &operator<<(std::ostream &os, const Shape &s) { return os << s.name; }

const Shape kShapes[] = {
    {"Scalar", {1}, 1, 1, false, true, false, false, false},
    {"Column", {5}, 5, 1, false, false, false, true, true},
    {"Row", {1, 5}, 5, 2, false, false, true, false, true},
    {"Matrix", {3, 3}, 9, 2, false, false, false, false, false},
    {"Depth", {1, 1, 4}, 4, 3, false, false, false, false, true},
    {"Four", {2, 1, 1, 3}, 6, 4, false, false, false, false, false},
    {"Empty", {0, 3}, 0, 0, true, false, false, false, false},
};

class ShapeQuery : public ::testing::TestWithParam<Shape> {};

// EXPECT is used because ASSERT can't appear in a function that returns a value. A failed query is
// recorded and the test goes on with the initial false, unless the call wrote something else.
bool ask(ql_err (*query)(bool *, const ql_array), ql_array arr) {
    bool result = false;
    EXPECT_EQ(QL_SUCCESS, query(&result, arr));
    return result;
}

}  // namespace

TEST_P(ShapeQuery, AnswersFromTheDescriptor) {
    const Shape &s = GetParam();
    Handle a;
    ASSERT_EQ(QL_SUCCESS,
              ql_create_handle(a.out(), static_cast<unsigned>(s.dims.size()), s.dims.data(), f32));
    EXPECT_EQ(s.elements, elementsOf(a));
    // No shape expects 99, so a call that left the output untouched would fail even for the empty
    // shape, whose answer is 0.
    unsigned ndims = 99;
    ASSERT_EQ(QL_SUCCESS, ql_get_numdims(&ndims, a));
    EXPECT_EQ(s.ndims, ndims);
    EXPECT_EQ(s.empty, ask(ql_is_empty, a));
    EXPECT_EQ(s.scalar, ask(ql_is_scalar, a));
    EXPECT_EQ(s.row, ask(ql_is_row, a));
    EXPECT_EQ(s.column, ask(ql_is_column, a));
    EXPECT_EQ(s.vector, ask(ql_is_vector, a));
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(ArrayQueries, ShapeQuery, ::testing::ValuesIn(kShapes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ArrayQueries, TypePredicatesFollowTheElementType) {
    struct Row {
        ql_dtype type;
        // Single and double go by precision and include the complex types, so c32 is single and
        // floating but not realFloating. b8 is neither integer nor floating.
        bool complex, dbl, single, realFloating, floating, integer, boolean;
    };
    const Row rows[] = {
        {f32, false, false, true, true, true, false, false},
        {c32, true, false, true, false, true, false, false},
        {f64, false, true, false, true, true, false, false},
        {c64, true, true, false, false, true, false, false},
        {b8, false, false, false, false, false, false, true},
        {s32, false, false, false, false, false, true, false},
        {u32, false, false, false, false, false, true, false},
        {u8, false, false, false, false, false, true, false},
        {s64, false, false, false, false, false, true, false},
        {u64, false, false, false, false, false, true, false},
        {s16, false, false, false, false, false, true, false},
        {u16, false, false, false, false, false, true, false},
    };
    const dim_t dims[] = {2, 2};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        Handle a;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(a.out(), 2, dims, r.type));
        ql_dtype type;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, a));
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(r.complex, ask(ql_is_complex, a));
        // Real means no more than not complex, so integers and b8 count as real too.
        EXPECT_EQ(!r.complex, ask(ql_is_real, a));
        EXPECT_EQ(r.dbl, ask(ql_is_double, a));
        EXPECT_EQ(r.single, ask(ql_is_single, a));
        EXPECT_EQ(r.realFloating, ask(ql_is_realfloating, a));
        EXPECT_EQ(r.floating, ask(ql_is_floating, a));
        EXPECT_EQ(r.integer, ask(ql_is_integer, a));
        EXPECT_EQ(r.boolean, ask(ql_is_bool, a));
    }
}

TEST(ArrayQueries, CreateHandleReadsTheFirstExtentForNoDims) {
    const dim_t dims[] = {5};
    Handle a;
    // With a count of 0 the extent 5 is still used, giving 5 elements rather than a scalar or an
    // empty array.
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(a.out(), 0, dims, u8));
    EXPECT_EQ((std::vector<dim_t>{5, 1, 1, 1}), dimsOf(a));
    // An empty array has no buffer to count.
    const dim_t none[] = {0, 3};
    Handle e;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(e.out(), 2, none, u8));
    EXPECT_EQ(0, refCount(e));
    EXPECT_TRUE(readBack<unsigned char>(e).empty());
}
