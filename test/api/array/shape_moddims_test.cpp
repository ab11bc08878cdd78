// ql_moddims, ql_flat and ql_flip.
#include "shape_util.hpp"

namespace {

using namespace shapetest;

TEST(Moddims, PackedInputSharesItsBufferStridedInputIsPacked) {
    const Host<float> h = distinct<float>({2, 3, 1, 1});
    Handle in = toDevice(h);
    const dim_t d32[2] = {3, 2};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_moddims(out.out(), in, 2, d32));
    // Reshaping never moves an element in column-major order, so the reference keeps the data of h
    // and changes only its dims.
    Host<float> ref = h;
    ref.dims = {3, 2, 1, 1};
    expectEqual(ref, out, "3x2");
    // The two references are in and out, both on one buffer. A copy would have left the count at
    // 1.
    EXPECT_EQ(2, refCount(in));

    // Count 5: the fifth value is ignored.
    const dim_t d5[5] = {6, 1, 1, 1, 99};
    ASSERT_EQ(QL_SUCCESS, ql_moddims(out.out(), in, 5, d5));
    EXPECT_EQ((std::vector<dim_t>{6, 1, 1, 1}), dimsOf(out));

    // One whole column of a matrix is packed: reshaped in place, offset kept.
    const Host<int> m = distinct<int>({4, 3, 1, 1});
    Handle parent = toDevice(m);
    // The ranges are first, last and step, so this is rows 0 to 3 of column 1. With 4 rows per
    // column it starts at element 0 + 1 * 4 = 4, the offset expected below.
    Handle column = viewOf<int>(parent, {{0, 3, 1}, {1, 1, 1}});
    const dim_t d22[2] = {2, 2};
    ASSERT_EQ(QL_SUCCESS, ql_moddims(out.out(), column, 2, d22));
    // The start value of -1 is no valid offset, so a call that failed to write it would show.
    dim_t offset = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_offset(&offset, out));
    EXPECT_EQ(4, offset);
    EXPECT_EQ((std::vector<int>{m.data[4], m.data[5], m.data[6], m.data[7]}), readBack<int>(out));

    Handle keep;
    Host<int> viewed;
    Handle view = stridedView<int>({3, 4, 1, 1}, keep, viewed);
    const dim_t d12[1] = {12};
    ASSERT_EQ(QL_SUCCESS, ql_moddims(out.out(), view, 1, d12));
    ASSERT_EQ(QL_SUCCESS, ql_get_offset(&offset, out));
    // The elements of the view are not adjacent in the parent, so they have to be copied before
    // 3x4 can become 12. The copy starts at offset 0 of its own buffer, whereas the packed column
    // above kept offset 4.
    EXPECT_EQ(0, offset);
    EXPECT_EQ(viewed.data, readBack<int>(out));
}

// An input that an expression has read already is read by the next one
// with its new extents, not with those the first one read it through.
TEST(Moddims, AnInputReadBeforeIsReadWithItsNewExtents) {
    const Host<int> h = distinct<int>({3, 4, 2, 2});
    Handle in = toDevice(h);
    Handle before;
    // This cast and its evaluation make an expression read the input with extents 3x4x2x2 before
    // any reshape exists. Without them the loop below would only cover a first read.
    ASSERT_EQ(QL_SUCCESS, ql_cast(before.out(), in, f32));
    ASSERT_EQ(QL_SUCCESS, ql_eval(before));
    // The expected values are the same for both shapes, 48 and 12x4, because the 48 elements keep
    // their column-major order.
    const std::vector<float> want(h.data.begin(), h.data.end());
    for (const std::vector<dim_t> &dims : {std::vector<dim_t>{48}, std::vector<dim_t>{12, 4}}) {
        SCOPED_TRACE(dims.size());
        Handle reshaped, cast;
        ASSERT_EQ(QL_SUCCESS, ql_moddims(reshaped.out(), in, unsigned(dims.size()), dims.data()));
        ASSERT_EQ(QL_SUCCESS, ql_cast(cast.out(), reshaped, f32));
        EXPECT_EQ(want, readBack<float>(cast));
    }
}

TEST(Moddims, Refusals) {
    Handle in = toDevice(distinct<float>({2, 3, 1, 1}));
    const dim_t d8[1] = {8};
    const dim_t neg[2] = {-2, -3};
    struct Case {
        unsigned n;
        const dim_t *dims;
        ql_err code;
        const char *text;
    };
    // A null pointer with count 0 is refused for the count, so the count is checked before the
    // pointer. The extents -2 and -3 multiply to 6, the element count of the input, so comparing
    // counts would let them through; the sign check has to catch them.
    const Case cases[] = {
        {0, nullptr, QL_ERR_INVALID_ARGUMENT, "ndims >= 1"},
        {1, nullptr, QL_ERR_INVALID_ARGUMENT, "dims != NULL"},
        {1, d8, QL_ERR_INVALID_SIZE, "in_elements == new_elements"},
        {2, neg, QL_ERR_INVALID_SIZE, "newDims[i] >= 0"},
    };
    for (const Case &c : cases) {
        ql_array out = nullptr;
        EXPECT_EQ(c.code, ql_moddims(&out, in, c.n, c.dims)) << c.text;
        EXPECT_EQ(nullptr, out);
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.text;
    }

    // An empty array keeps its no elements under any empty shape, but not
    // under one whose strides overflow.
    const dim_t none[2] = {0, 3};
    Handle empty;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, none, f32));
    // The zero extent makes the element count 0, which matches the empty input, yet the stride of
    // the dimension after the first two would be 2^40 * 2^40 = 2^80, more than 64 bits hold.
    const dim_t wide[3] = {dim_t(1) << 40, dim_t(1) << 40, 0};
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_moddims(&out, empty, 3, wide));
    EXPECT_EQ(nullptr, out);
    EXPECT_NE(std::string::npos, lastError().find("elementsFit"));
}

TEST(Flat, ColumnsAreRetainedOthersBecomeOneColumn) {
    struct Case {
        Dims in;
        Dims out;
    };
    // A column and a single element keep their dims, a 1x4 row becomes a column of 4, and 2x3x2
    // becomes a column of 12.
    for (const Case &c : {Case{{5, 1, 1, 1}, {5, 1, 1, 1}}, Case{{1, 1, 1, 1}, {1, 1, 1, 1}},
                          Case{{1, 4, 1, 1}, {4, 1, 1, 1}}, Case{{2, 3, 2, 1}, {12, 1, 1, 1}}}) {
        const Host<short> h = distinct<short>(c.in);
        Handle in = toDevice(h);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_flat(out.out(), in));
        Host<short> ref = h;
        ref.dims = c.out;
        expectEqual(ref, out, dimsText(c.in));
    }
    const dim_t none[2] = {0, 3};
    Handle empty;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, none, f32));
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_flat(out.out(), empty));
    // An empty array is accepted here, and its remaining extent of 3 collapses to 1.
    EXPECT_EQ((std::vector<dim_t>{0, 1, 1, 1}), dimsOf(out));
}

template <typename T>
Host<T> flipRef(const Host<T> &in, unsigned dim) {
    return generate<T>(in.dims, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        dim_t idx[4] = {i, j, k, l};
        // Mirrors one index and leaves the other three alone: with extent 3, index 0 reads 2, 1
        // reads 1 and 2 reads 0. The dim must be below 4, the length of idx.
        idx[dim] = in.dims[dim] - 1 - idx[dim];
        return in(idx[0], idx[1], idx[2], idx[3]);
    });
}

template <typename T>
class FlipTypes : public ::testing::Test {};
TYPED_TEST_SUITE(FlipTypes, AllHostTypes);

TYPED_TEST(FlipTypes, ReversesAlongEachDimensionIntoAPackedArray) {
    using T = TypeParam;
    const Host<T> in = distinct<T>({3, 4, 2, 2});
    Handle src = toDevice(in);
    for (unsigned dim = 0; dim < 4; dim++) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_flip(out.out(), src, dim));
        expectEqual(flipRef(in, dim), out, "dim " + std::to_string(dim));
        // Packed strides are the running products of the extents 3, 4 and 2: 1, 3, 3 * 4 = 12 and
        // 12 * 2 = 24. They do not depend on which dimension was reversed.
        EXPECT_EQ((std::vector<dim_t>{1, 3, 12, 24}), stridesOf(out));
    }
    // A view stepped along dimension 1 keeps its other dimensions in order.
    Handle keep;
    Host<T> viewed;
    Handle view = stridedView<T>({3, 4, 2, 1}, keep, viewed);
    for (unsigned dim = 0; dim < 3; dim++) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_flip(out.out(), view, dim));
        expectEqual(flipRef(viewed, dim), out, "view, dim " + std::to_string(dim));
    }
}

TEST(Flip, DimensionsPastTheArrayGiveASecondHandle) {
    Handle column = toDevice(distinct<float>({5, 1, 1, 1}));
    // Dimension 1 exists but has extent 1, while 4 and 100 lie past the last dimension; none is an
    // error and nothing is copied. The count is 2 in every pass because out is released at the end
    // of each one.
    for (unsigned dim : {1u, 4u, 100u}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_flip(out.out(), column, dim));
        EXPECT_EQ(2, refCount(column)) << dim;
    }
    const Host<float> one = distinct<float>({1, 1, 1, 1});
    Handle single = toDevice(one);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_flip(out.out(), single, 0));
    expectEqual(one, out, "single element");
}

}  // namespace
