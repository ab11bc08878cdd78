// Arrays derived from one input: diagonal matrices from columns, diagonals
// of matrices, lower and upper triangles, first and second differences;
// each against a host reference, with the refused calls.
#include "api/api_test_util.hpp"

#include <ql/data.h>

#include <functional>
#include <limits>

using namespace apitest;

namespace {

// A marker address that is never dereferenced. Tests put it, cast to a handle, into the output
// before a refused call and compare afterwards: unlike null, it also shows a call that clears the
// output on failure.
ql_array *const kUntouched = reinterpret_cast<ql_array *>(0x1234);

// Pads a shape with extents of 1 up to four, the form in which dimsOf reports it: {3} becomes {3,
// 1, 1, 1}.
std::vector<dim_t> dims4(std::vector<dim_t> d) {
    d.resize(4, 1);
    return d;
}

// Element (i, j, k, l) of a dense host array of dims d.
template <typename T>
T at(const std::vector<T> &v, const std::vector<dim_t> &d, dim_t i, dim_t j, dim_t k = 0,
     dim_t l = 0) {
    // The first index runs fastest. For extents {3, 2}, element (1, 1) is at 1 * 3 + 1 = 4.
    return v[((l * d[2] + k) * d[1] + j) * d[0] + i];
}

// Runs one entry point into a new handle and returns it. The check is an EXPECT because the ASSERT
// macros return without a value, which a function returning a Handle can't do; after a failure the
// test therefore goes on with whatever the handle holds.
template <typename T>
Handle call(std::function<ql_err(ql_array *)> entry) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, entry(h.out())) << lastError();
    return h;
}

}  // namespace

// An empty fixture: it only gives the typed tests a name, and each of them runs once per type in
// DerivedTypes.
template <typename T>
class Derived : public ::testing::Test {};
using DerivedTypes = ::testing::Types<float, CDouble, Bool8, unsigned char, long long>;
TYPED_TEST_SUITE(Derived, DerivedTypes);

TYPED_TEST(Derived, DiagonalMatricesHoldEachColumnOnTheirDiagonal) {
    using T = TypeParam;
    // The input shape, whose second extent is the number of matrices to make, and the diagonal:
    // positive above the main one, negative below.
    struct Case {
        std::vector<dim_t> in;
        int num;
    };
    for (const Case &c : {Case{{3}, 1}, Case{{3}, -1}, Case{{3, 2}, 0}, Case{{1, 4}, 2}}) {
        const std::vector<dim_t> d = dims4(c.in);
        const std::vector<T> values = sequence<T>(static_cast<size_t>(d[0] * d[1]), 1);
        Handle in = hostArray(values, c.in);
        Handle out = call<T>([&](ql_array *o) { return ql_diag_create(o, in, c.num); });
        // A shifted diagonal needs room for the shift on both sides: three elements on diagonal -1
        // give a 4 x 4 matrix. The columns of the input become the third dimension of the result.
        const dim_t side = d[0] + std::abs(c.num);
        const std::vector<dim_t> od = {side, side, d[1], 1};
        ASSERT_EQ(od, dimsOf(out));
        const std::vector<T> got = readBack<T>(out);
        for (dim_t b = 0; b < d[1]; b++)
            for (dim_t j = 0; j < side; j++)
                for (dim_t i = 0; i < side; i++) {
                    const bool onDiagonal = j - i == c.num;
                    // The smaller of the two coordinates counts along the diagonal: the row above
                    // the main diagonal, the column below it. For num -1, entry (2, 1) holds
                    // element 1 of the column. Everything off the diagonal is T{}, the zero of the
                    // type.
                    const T want = onDiagonal ? at(values, d, c.num > 0 ? i : j, b) : T{};
                    ASSERT_EQ(want, at(got, od, i, j, b))
                        << "num " << c.num << " at (" << i << "," << j << "," << b << ")";
                }
    }
}

TYPED_TEST(Derived, DiagonalsOfSquareAndNonSquareBatches) {
    using T = TypeParam;
    // The expected length is written out by hand and not derived, so it checks the rule
    // independently. For an R x C matrix it is min(R, C - num) from the main diagonal up and min(R
    // + num, C) below: {3, 5} with 2 gives min(3, 3) = 3, and {5, 3} with -3 gives min(2, 3) = 2.
    struct Case {
        std::vector<dim_t> in;
        int num;
        dim_t length;
    };
    // Non-square matrices keep every element of their diagonal.
    const Case cases[] = {{{4, 4}, 0, 4},      {{4, 4}, 1, 3}, {{4, 4}, -2, 2},
                          {{5, 3}, -1, 3},     {{3, 5}, 1, 3}, {{3, 5}, 2, 3},
                          {{5, 3}, -3, 2},     {{1, 6}, 0, 1}, {{4, 4, 2, 3}, 1, 3},
                          {{300, 301}, 0, 300}};
    for (const Case &c : cases) {
        const std::vector<dim_t> d = dims4(c.in);
        const std::vector<T> values = sequence<T>(static_cast<size_t>(d[0] * d[1] * d[2] * d[3]));
        Handle in = hostArray(values, c.in);
        Handle out = call<T>([&](ql_array *o) { return ql_diag_extract(o, in, c.num); });
        // Each diagonal comes back as a column, and the batch extents stay in the third and fourth
        // place.
        const std::vector<dim_t> od = {c.length, 1, d[2], d[3]};
        ASSERT_EQ(od, dimsOf(out)) << d[0] << "x" << d[1] << " num " << c.num;
        const std::vector<T> got = readBack<T>(out);
        for (dim_t l = 0; l < d[3]; l++)
            for (dim_t k = 0; k < d[2]; k++)
                for (dim_t i = 0; i < c.length; i++) {
                    // Only one coordinate is shifted at a time. With num -3 in a 5 x 3 matrix the
                    // diagonal starts at row 3 and runs over (3, 0) and (4, 1).
                    const dim_t row = i + (c.num < 0 ? -c.num : 0);
                    const dim_t col = i + (c.num > 0 ? c.num : 0);
                    ASSERT_EQ(at(values, d, row, col, k, l), at(got, od, i, 0, k, l))
                        << d[0] << "x" << d[1] << " num " << c.num << " element " << i;
                }
    }
}

TYPED_TEST(Derived, TrianglesOfEveryMatrixWithAndWithoutUnitDiagonal) {
    using T = TypeParam;
    // A square, a wide batch of two and a tall matrix. No shape has a fourth extent, so neither
    // the element count nor the loops below include d[3].
    const std::vector<std::vector<dim_t>> shapes = {{3, 3}, {2, 3, 2}, {130, 40}};
    for (const auto &shape : shapes) {
        const std::vector<dim_t> d = dims4(shape);
        const std::vector<T> values = sequence<T>(static_cast<size_t>(d[0] * d[1] * d[2]), 3);
        Handle in = hostArray(values, shape);
        Handle one;
        // The unit value is made by the library in the element type, since T may be complex or
        // Bool8. Only the first of its elements is used.
        ASSERT_EQ(QL_SUCCESS, ql_constant(one.out(), 1, 1, d.data(), dtypeOf<T>()));
        const T oneValue = readBack<T>(one)[0];
        for (bool upper : {false, true})
            for (bool unit : {false, true}) {
                Handle out = call<T>([&](ql_array *o) {
                    return upper ? ql_upper(o, in, unit) : ql_lower(o, in, unit);
                });
                ASSERT_EQ(d, dimsOf(out));
                const std::vector<T> got = readBack<T>(out);
                for (dim_t k = 0; k < d[2]; k++)
                    for (dim_t j = 0; j < d[1]; j++)
                        for (dim_t i = 0; i < d[0]; i++) {
                            // Both triangles keep the main diagonal, because both tests include i
                            // == j. The unit flag changes just those elements and leaves the rest
                            // of the triangle as it is.
                            const bool keep = upper ? j >= i : j <= i;
                            const T want = !keep            ? T{}
                                           : unit && i == j ? oneValue
                                                            : at(values, d, i, j, k);
                            ASSERT_EQ(want, at(got, d, i, j, k))
                                << (upper ? "upper" : "lower") << (unit ? " unit" : "") << " "
                                << d[0] << "x" << d[1] << " at (" << i << "," << j << "," << k
                                << ")";
                        }
            }
    }
}

TEST(Derived, ViewsAndPendingInputsAreReadThroughTheirLayout) {
    std::vector<float> values(64);
    for (size_t i = 0; i < values.size(); i++) values[i] = float(i);
    Handle parent = hostArray(values, {8, 8});
    // Rows 2 to 5 and columns 1 to 4 of the parent.
    Handle view = viewOf<float>(parent, {{2, 5, 1}, {1, 4, 1}});
    Handle diag = call<float>([&](ql_array *o) { return ql_diag_extract(o, view, -1); });
    // Diagonal -1 starts at (1, 0) of the view, which is 3 + 8 in the parent, and each further
    // step adds one row and one column, 9 in all.
    EXPECT_EQ((std::vector<float>{3 + 8, 4 + 16, 5 + 24}), readBack<float>(diag));
    Handle lower = call<float>([&](ql_array *o) { return ql_lower(o, view, false); });
    // Position 0 is the view's corner, 2 + 8. Position 4 is the top of the second column, above
    // the diagonal and therefore zero.
    EXPECT_EQ(10.0f, readBack<float>(lower)[0]);
    EXPECT_EQ(0.0f, readBack<float>(lower)[4]);
    Handle pending = pendingConstant<float>({3}, 2.5f);
    Handle matrix = call<float>([&](ql_array *o) { return ql_diag_create(o, pending, 0); });
    // The three constants land at positions 0, 4 and 8 of the 3 x 3 result.
    EXPECT_EQ((std::vector<float>{2.5f, 0, 0, 0, 2.5f, 0, 0, 0, 2.5f}), readBack<float>(matrix));
}

namespace {

// The first or second difference of a dense host array along dim.
template <typename T, typename Sub, typename Add>
std::vector<T> hostDiff(const std::vector<T> &in, std::vector<dim_t> d, int dim, bool second,
                        Sub sub, Add add, std::vector<dim_t> &od) {
    // The result's extents go back through od, so the caller can check the shape too. One extent
    // shrinks by 1 or 2; the input must have at least one more than that along dim.
    od = d;
    od[dim] -= second ? 2 : 1;
    // Distance in the flat array between neighbours along dim, the product of the extents before
    // it: for {17, 4, 3, 3} and dim 2 it is 17 * 4 = 68.
    dim_t step = 1;
    for (int k = 0; k < dim; k++) step *= d[k];
    std::vector<T> out(static_cast<size_t>(od[0] * od[1] * od[2] * od[3]));
    for (dim_t l = 0; l < od[3]; l++)
        for (dim_t k = 0; k < od[2]; k++)
            for (dim_t j = 0; j < od[1]; j++)
                for (dim_t i = 0; i < od[0]; i++) {
                    // The same coordinates have different flat positions in input and result,
                    // because the extent along dim differs; the source uses d and the target od.
                    // The shortened extent also keeps src + step, or src + 2 * step, inside the
                    // array.
                    const dim_t src = ((l * d[2] + k) * d[1] + j) * d[0] + i;
                    const T a = in[src], b = in[src + step];
                    // The grouping matters for floating types, where another order can round
                    // differently.
                    out[((l * od[2] + k) * od[1] + j) * od[0] + i] =
                        second ? add(sub(sub(in[src + 2 * step], b), b), a) : sub(b, a);
                }
    return out;
}

}  // namespace

TEST(Difference, AlongEachDimensionOfAFourDimensionalArray) {
    const std::vector<dim_t> d = {17, 4, 3, 3};
    std::vector<int> values(17 * 4 * 3 * 3);
    // The remainder is turned into an int before 500 is taken off, because the subtraction would
    // wrap in size_t. The squares make the differences vary from place to place, so a wrong step
    // is likely to show.
    for (size_t i = 0; i < values.size(); i++) values[i] = int((i * i * 7) % 1000) - 500;
    Handle in = hostArray(values, d);
    const auto sub = [](int a, int b) { return a - b; };
    const auto add = [](int a, int b) { return a + b; };
    for (bool second : {false, true})
        for (int dim = 0; dim < 4; dim++) {
            Handle out = call<int>(
                [&](ql_array *o) { return second ? ql_diff2(o, in, dim) : ql_diff1(o, in, dim); });
            std::vector<dim_t> od;
            const std::vector<int> want = hostDiff(values, d, dim, second, sub, add, od);
            EXPECT_EQ(od, dimsOf(out)) << "dim " << dim << (second ? " second" : " first");
            EXPECT_EQ(want, readBack<int>(out)) << "dim " << dim << (second ? " second" : " first");
        }
}

TEST(Difference, ArithmeticOfTheElementType) {
    Handle u = hostArray(std::vector<unsigned char>{5, 3}, {2});
    Handle ud = call<unsigned char>([&](ql_array *o) { return ql_diff1(o, u, 0); });
    // 3 - 5 is -2, which wraps to 254 in eight bits.
    EXPECT_EQ(std::vector<unsigned char>{254}, readBack<unsigned char>(ud));
    Handle b = hostArray(std::vector<Bool8>{{1}, {0}}, {2});
    Handle bd = call<Bool8>([&](ql_array *o) { return ql_diff1(o, b, 0); });
    // The difference 0 - 1 is stored as the byte 255 and not reduced to 0 or 1.
    EXPECT_EQ(std::vector<Bool8>{{255}}, readBack<Bool8>(bd));
    // The distance between the two limits is 2^32 - 1, which wraps to -1. The lower limit is
    // written as a difference because 2147483648 is not an int literal.
    Handle s = hostArray(std::vector<int>{-2147483647 - 1, 2147483647}, {2});
    Handle sd = call<int>([&](ql_array *o) { return ql_diff1(o, s, 0); });
    EXPECT_EQ(std::vector<int>{-1}, readBack<int>(sd));
    Handle c = hostArray(std::vector<CFloat>{{1, 1}, {2, 5}}, {2});
    Handle cd = call<CFloat>([&](ql_array *o) { return ql_diff1(o, c, 0); });
    EXPECT_EQ((std::vector<CFloat>{{1, 4}}), readBack<CFloat>(cd));
    Handle z = hostArray(std::vector<CDouble>{{1, 1}, {2, 3}, {5, 4}}, {3});
    Handle zd = call<CDouble>([&](ql_array *o) { return ql_diff2(o, z, 0); });
    EXPECT_EQ((std::vector<CDouble>{{2, -1}}), readBack<CDouble>(zd));
    // ((c - b) - b) + a, in this order: 2^25 + 4 - 2^24 - 2^24 + 1 is 5.
    Handle f = hostArray(std::vector<float>{1, 16777216.0f, 33554436.0f}, {3});
    Handle fd = call<float>([&](ql_array *o) { return ql_diff2(o, f, 0); });
    EXPECT_EQ(std::vector<float>{5}, readBack<float>(fd));
}

TEST(Difference, ViewsAndLongColumnsMatchTheirDenseForm) {
    std::vector<float> values(1000 * 2);
    for (size_t i = 0; i < values.size(); i++) values[i] = float(i % 37) * 0.5f;
    // The column repeats the first column of the matrix, so its 999 differences must equal the
    // first 999 of the matrix result.
    Handle column = hostArray(std::vector<float>(values.begin(), values.begin() + 1000), {1000});
    Handle matrix = hostArray(values, {1000, 2});
    Handle fromColumn = call<float>([&](ql_array *o) { return ql_diff1(o, column, 0); });
    Handle fromMatrix = call<float>([&](ql_array *o) { return ql_diff1(o, matrix, 0); });
    const std::vector<float> m = readBack<float>(fromMatrix);
    EXPECT_EQ(std::vector<float>(m.begin(), m.begin() + 999), readBack<float>(fromColumn));
    // Rows 3 to 12 of the second column, ten elements, leave eight second differences. In the host
    // array that column begins at 1000, so the loop reads from 1000 + i with i from 3 to 10.
    Handle view = viewOf<float>(matrix, {{3, 12, 1}, {1, 1, 1}});
    Handle viewDiff = call<float>([&](ql_array *o) { return ql_diff2(o, view, 0); });
    std::vector<float> want;
    for (int i = 3; i < 11; i++)
        want.push_back(((values[1000 + i + 2] - values[1000 + i + 1]) - values[1000 + i + 1]) +
                       values[1000 + i]);
    EXPECT_EQ(want, readBack<float>(viewDiff));
}

namespace {

// One refused call: the entry point with its arguments bound, the shape of the input, and the
// expected code. The text needs to be only a part of the error message.
struct RefusedDerived {
    const char *name;
    std::function<ql_err(ql_array *out, ql_array in)> call;
    std::vector<dim_t> in;
    ql_err code;
    const char *text;
};

// Lets GoogleTest print a failing case by its name instead of the bytes of the struct.
std::ostream &operator<<(std::ostream &os, const RefusedDerived &c) { return os << c.name; }

// The limits are taken at their edge where possible: diagonal 5 is the first one outside a matrix
// of five columns, 4 the first dimension that does not exist, and extents 1 and 2 are one short
// for a first and a second difference. The lowest int is among the diagonals because its magnitude
// does not fit in an int.
const RefusedDerived kRefusedDerived[] = {
    {"DiagCreateOfThreeDims",
     [](ql_array *o, ql_array a) { return ql_diag_create(o, a, 0); },
     {2, 2, 2},
     QL_ERR_INVALID_SIZE,
     "Expected: in_info.ndims() <= 2\n"},
    {"DiagExtractOfVector",
     [](ql_array *o, ql_array a) { return ql_diag_extract(o, a, 0); },
     {4},
     QL_ERR_INVALID_SIZE,
     "Expected: in_info.ndims() >= 2\n"},
    {"DiagExtractOutsideAbove",
     [](ql_array *o, ql_array a) { return ql_diag_extract(o, a, 5); },
     {3, 5},
     QL_ERR_INVALID_ARGUMENT,
     "Invalid argument at index 2\n"},
    {"DiagExtractOutsideBelow",
     [](ql_array *o, ql_array a) { return ql_diag_extract(o, a, -2147483647 - 1); },
     {3, 5},
     QL_ERR_INVALID_ARGUMENT,
     "Invalid argument at index 2\n"},
    {"Diff1DimensionFour",
     [](ql_array *o, ql_array a) { return ql_diff1(o, a, 4); },
     {3, 3},
     QL_ERR_INVALID_ARGUMENT,
     "Expected: ((dim >= 0) && (dim < 4))\n"},
    {"Diff2NegativeDimension",
     [](ql_array *o, ql_array a) { return ql_diff2(o, a, -1); },
     {3, 3},
     QL_ERR_INVALID_ARGUMENT,
     "Invalid argument at index 2\n"},
    {"Diff1TooShort",
     [](ql_array *o, ql_array a) { return ql_diff1(o, a, 0); },
     {1, 5},
     QL_ERR_INVALID_SIZE,
     "Invalid dimension for argument 1\nExpected: in_dims[dim] >= 2\n"},
    {"Diff2TooShort",
     [](ql_array *o, ql_array a) { return ql_diff2(o, a, 0); },
     {2, 5},
     QL_ERR_INVALID_SIZE,
     "Expected: in_dims[dim] >= 3\n"},
};

class RefusedDerivedCall : public ::testing::TestWithParam<RefusedDerived> {};

}  // namespace

TEST_P(RefusedDerivedCall, ReportsCodeAndTextAndMakesNoHandle) {
    const RefusedDerived &c = GetParam();
    // The data has to fill the shape, so its length is the product of the extents.
    dim_t n = 1;
    for (dim_t e : c.in) n *= e;
    Handle in = hostArray(std::vector<float>(static_cast<size_t>(n), 1.0f), c.in);
    // The marker must still be there after the call: a refused call writes no handle, not even
    // null.
    ql_array out = reinterpret_cast<ql_array>(kUntouched);
    EXPECT_EQ(c.code, c.call(&out, in));
    EXPECT_EQ(reinterpret_cast<ql_array>(kUntouched), out);
    EXPECT_NE(std::string::npos, lastError().find(c.text));
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which a new table row has to respect.
INSTANTIATE_TEST_SUITE_P(DerivedEntryPoints, RefusedDerivedCall,
                         ::testing::ValuesIn(kRefusedDerived),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Derived, EmptyInputsGiveEmptyResultsOrTheSizeError) {
    const dim_t empty[] = {3, 0};
    Handle in;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(in.out(), 2, empty, f32));
    // Zero columns make zero matrices, but their side is still worked out: 3 + 1 = 4.
    Handle diag = call<float>([&](ql_array *o) { return ql_diag_create(o, in, 1); });
    EXPECT_EQ((std::vector<dim_t>{4, 4, 0, 1}), dimsOf(diag));
    Handle upper = call<float>([&](ql_array *o) { return ql_upper(o, in, true); });
    EXPECT_EQ((std::vector<dim_t>{3, 0, 1, 1}), dimsOf(upper));
    ql_array out = reinterpret_cast<ql_array>(kUntouched);
    // The difference is refused because the array has no elements, although the extent 3 along
    // dimension 0 would be long enough.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_diff1(&out, in, 0));
    EXPECT_NE(std::string::npos, lastError().find("Elements are 0"));
    EXPECT_EQ(reinterpret_cast<ql_array>(kUntouched), out);
    // Empty arrays whose other extents are as large as an extent can be.
    const dim_t largest = std::numeric_limits<dim_t>::max();
    for (const std::vector<dim_t> &dims :
         {std::vector<dim_t>{0, largest, 1, 1}, std::vector<dim_t>{largest, 0, largest, 1}}) {
        Handle wide;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(wide.out(), 4, dims.data(), f32)) << lastError();
        for (bool upperPart : {false, true}) {
            Handle part = call<float>([&](ql_array *o) {
                return upperPart ? ql_upper(o, wide, false) : ql_lower(o, wide, true);
            });
            EXPECT_EQ(dims, dimsOf(part));
        }
    }
}
