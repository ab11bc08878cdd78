// ql_transpose and ql_transpose_inplace against a host reference.
#include "shape_util.hpp"

#include <tuple>

namespace {

using namespace shapetest;

// Transposes device arrays with ql_transpose and ql_transpose_inplace and compares the results
// with transposeRef or with a host array built by hand. The usual path is distinct values on the
// host, toDevice, the call, then expectEqual, which reads the handle back and checks extents
// before elements. The typed tests repeat this over AllHostTypes for tile sizes, batches and a
// view; the plain tests pin vectors, empty and pending input, refusal and shared buffers. An
// in-place call overwrites its input, so the expected values come from the host side.
template <typename T>
class TransposeTypes : public ::testing::Test {};
TYPED_TEST_SUITE(TransposeTypes, AllHostTypes);

// Sizes inside and across the 32 x 32 tile, batches, and a strided view.
TYPED_TEST(TransposeTypes, MatchesReferenceWithAndWithoutConjugation) {
    using T = TypeParam;
    // 33 x 17 runs one row past a tile, 1000 x 3 ends in a partial tile (1000 = 31 * 32 + 8), 64 x
    // 32 fills tiles exactly, and 40 x 70 x 3 x 2 is partial both ways over six matrices.
    const std::vector<Dims> sizes{{33, 17, 1, 1}, {1000, 3, 1, 1}, {64, 32, 1, 1}, {40, 70, 3, 2}};
    for (const Dims &d : sizes) {
        for (bool conj : {false, true}) {
            const Host<T> in = distinct<T>(d);
            Handle src = toDevice(in);
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), src, conj));
            expectEqual(transposeRef(in, conj), out, dimsText(d) + (conj ? " conj" : ""));
        }
    }
    Handle parent;
    Host<T> viewed;
    // The parent is 6 x 19, so neighbouring columns of the view lie 12 elements apart instead of
    // 5, and a transpose that used the extents as strides would read wrong elements.
    Handle view = stridedView<T>({5, 9, 2, 1}, parent, viewed, 3);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), view, true));
    expectEqual(transposeRef(viewed, true), out, "strided view");
}

TYPED_TEST(TransposeTypes, InPlaceTransposesEverySquareMatrix) {
    using T = TypeParam;
    for (const Dims &d : {Dims{33, 33, 2, 1}, Dims{32, 32, 1, 3}, Dims{1, 1, 7, 1}}) {
        for (bool conj : {false, true}) {
            const Host<T> in = distinct<T>(d);
            Handle arr = toDevice(in);
            ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(arr, conj));
            expectEqual(transposeRef(in, conj), arr, dimsText(d) + (conj ? " conj" : ""));
        }
    }
}

// Swapping an extent of 1 with its neighbour leaves the memory order alone: element j of matrix k
// in 1 x 5 x 3 sits at j + 5 * k before and after. So the reference keeps the data and changes
// only dims.
TEST(Transpose, VectorsAreReshaped) {
    const std::vector<std::tuple<Dims, Dims>> cases{
        {{1, 5, 1, 1}, {5, 1, 1, 1}},
        {{5, 1, 1, 1}, {1, 5, 1, 1}},
        {{1, 5, 3, 1}, {5, 1, 3, 1}},
        {{1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const auto &[in, expected] : cases) {
        const Host<float> h = distinct<float>(in);
        Handle src = toDevice(h);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), src, false)) << dimsText(in);
        Host<float> ref = h;
        ref.dims = expected;
        expectEqual(ref, out, dimsText(in));
        EXPECT_EQ(2, refCount(src)) << "a reshape shares the buffer: " << dimsText(in);
    }
}

TEST(Transpose, ConjugatedComplexRowBecomesConjugatedColumn) {
    const Host<CFloat> h = distinct<CFloat>({1, 4, 1, 1});
    Handle src = toDevice(h);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), src, true));
    Host<CFloat> ref = h;
    ref.dims = {4, 1, 1, 1};
    // The order stays that of the row, but the signs of the imaginary parts flip, so a plain
    // reshape would fail here.
    for (CFloat &v : ref.data) v = conjugated(v);
    expectEqual(ref, out, "1x4 c32");
}

TEST(Transpose, PendingInputAndEmptyMatrix) {
    Handle pending = pendingConstant<double>({3, 4}, 2.5);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), pending, false));
    // Every element is 2.5, so this checks the extents and that the pending input is evaluated,
    // not where elements land.
    expectEqual(generate<double>({4, 3, 1, 1}, [](dim_t, dim_t, dim_t, dim_t) { return 2.5; }), out,
                "pending");

    const dim_t dims[2] = {0, 3};
    Handle empty;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), empty, false));
    EXPECT_EQ((std::vector<dim_t>{3, 0, 1, 1}), dimsOf(out));

    // Empty vectors take the reshape path, with and without conjugation.
    const struct {
        dim_t dims[4];
        ql_dtype type;
        std::vector<dim_t> transposed;
    } vectors[] = {{{1, 0, 1, 1}, f32, {0, 1, 1, 1}},
                   {{0, 1, 1, 1}, c32, {1, 0, 1, 1}},
                   {{1, 5, 0, 1}, c64, {5, 1, 0, 1}},
                   {{1, 1, 1, 0}, s32, {1, 1, 1, 0}}};
    for (const auto &v : vectors) {
        Handle vec;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(vec.out(), 4, v.dims, v.type));
        for (const bool conj : {false, true}) {
            ASSERT_EQ(QL_SUCCESS, ql_transpose(out.out(), vec, conj)) << lastError();
            EXPECT_EQ(v.transposed, dimsOf(out));
        }
    }
}

TEST(Transpose, InPlaceRefusesNonSquare) {
    const Host<float> h = distinct<float>({3, 4, 1, 1});
    Handle arr = toDevice(h);
    // The refusal must come before any write, as the last check reads all twelve elements back.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_transpose_inplace(arr, false));
    EXPECT_NE(std::string::npos, lastError().find("dims[0] == dims[1]"));
    expectEqual(h, arr, "left unchanged");
}

// A 1x1 matrix is its own transpose; its conjugate transpose conjugates.
TEST(Transpose, InPlaceConjugatesASingleElement) {
    Handle c = toDevice(Host<CFloat>{{1, 1, 1, 1}, {CFloat{1, 2}}});
    ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(c, false));
    EXPECT_EQ(std::vector<CFloat>{(CFloat{1, 2})}, readBack<CFloat>(c));
    ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(c, true));
    EXPECT_EQ(std::vector<CFloat>{(CFloat{1, -2})}, readBack<CFloat>(c));
    Handle z = toDevice(Host<CDouble>{{1, 1, 1, 1}, {CDouble{1, 2}}});
    ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(z, true));
    EXPECT_EQ(std::vector<CDouble>{(CDouble{1, -2})}, readBack<CDouble>(z));
}

TEST(Transpose, InPlaceWritesTheSharedBufferAndViews) {
    const Host<int> h = distinct<int>({4, 4, 1, 1});
    Handle arr = toDevice(h);
    Handle second;
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(second.out(), arr));
    ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(arr, false));
    expectEqual(transposeRef(h, false), second, "retained handle sees the transpose");

    // A square view inside a larger matrix changes only its own elements.
    const Host<int> big = distinct<int>({6, 5, 1, 1});
    Handle parent = toDevice(big);
    Handle view = viewOf<int>(parent, {{1, 3, 1}, {2, 4, 1}});
    ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(view, false));
    Host<int> expected = big;
    // Rows 1..3 and columns 2..4 swap among themselves: i = 0, j = 2 puts big(3, 2) at (1, 4).
    // Comparing the whole parent also shows a write outside the view.
    for (dim_t i = 0; i < 3; i++)
        for (dim_t j = 0; j < 3; j++) expected(1 + i, 2 + j, 0, 0) = big(1 + j, 2 + i, 0, 0);
    expectEqual(expected, parent, "parent of the view");
}

}  // namespace
