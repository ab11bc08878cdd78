// The CUDA typed array: creation, host round trips, views, writes and the
// device pointer access.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <memory.hpp>

#include <climits>

using namespace arraytest;
using cuda::Array;

namespace {

// Each test of this suite runs once for every type in AllTypes, so its body may use only
// operations that all of them support.
template <typename T>
class ArrayRoundTrip : public CudaArrayTest {};

typedef ::testing::Types<char, cuda::uchar, short, cuda::ushort, int, cuda::uint, float, double,
                         cdouble, cfloat, cuda::intl, cuda::uintl>
    AllTypes;
TYPED_TEST_SUITE(ArrayRoundTrip, AllTypes);

TYPED_TEST(ArrayRoundTrip, HostDataComesBackUnchanged) {
    typedef TypeParam T;
    const ql::dim4 dims(3, 4, 2, 1);
    // For all types but char the 24 values differ from each other, so an element that lands in the
    // wrong place shows up. For char they alternate between 0 and 1.
    const std::vector<T> values = sequence<T>(24);
    Array<T> arr = cuda::arrayFromHostData<T>(dims, values.data());

    EXPECT_EQ(cuda::dtype_traits<T>::ql_type, arr.getType());
    EXPECT_EQ(dims, arr.dims());
    // Each stride is the product of the dimensions before it: 1, 3, 3 * 4 = 12, 12 * 2 = 24.
    EXPECT_EQ(d4(1, 3, 12, 24), arr.strides());
    EXPECT_TRUE(arr.isEvaluated());
    EXPECT_TRUE(arr.isOwner());
    EXPECT_TRUE(sameValues(values, hostValues(arr)));
}

TYPED_TEST(ArrayRoundTrip, PackedCopyOfAStridedViewHoldsTheViewsElements) {
    typedef TypeParam T;
    const std::vector<T> values = sequence<T>(60);
    Array<T> parent = cuda::arrayFromHostData<T>(d4(6, 10), values.data());
    // Selects rows 1, 3, 5 and columns 9, 6, 3, 0, hence 3 x 4. The view starts at element 1 + 6 *
    // 9 = 55 and steps backwards through the columns.
    Array<T> view = cuda::subArray(parent, {seq(1, 5, 2), seq(9, 0, -3)}, false);

    Array<T> copy = cuda::copyArray(view);
    EXPECT_TRUE(copy.isOwner());
    EXPECT_EQ(d4(3, 4, 1, 1), copy.dims());
    // The expected values come from the layout that the view itself reports, so this checks the
    // copy against the view. Whether such a layout is right is checked by ArrayViews.
    EXPECT_TRUE(sameValues(gather(values, view.dims(), view.strides(), view.getOffset()),
                           hostValues(copy)));
}

TYPED_TEST(ArrayRoundTrip, WriteIntoAnOwnerReachesEverySharer) {
    typedef TypeParam T;
    const std::vector<T> values = sequence<T>(8);
    Array<T> arr = cuda::emptyArray<T>(d4(8));
    // The sharer is copied before the write. An owner is written in place, so both arrays keep one
    // buffer and both see the new values; a view behaves differently, see
    // WriteIntoAViewLeavesTheParentAlone.
    Array<T> sharer = arr;
    cuda::writeHostDataArray(arr, values.data(), values.size() * sizeof(T));
    EXPECT_EQ(arr.getBuffer(), sharer.getBuffer());
    EXPECT_TRUE(sameValues(values, hostValues(sharer)));
}

class ArrayTest : public CudaArrayTest {};

TEST_F(ArrayTest, NewEmptyArrayHasNoBuffer) {
    Array<float> *arr = cuda::newEmptyArray<float>();
    EXPECT_EQ(d4(0, 0, 0, 0), arr->dims());
    // The strides are running products of the dimensions, so the first zero dimension makes all
    // later ones zero.
    EXPECT_EQ(d4(1, 0, 0, 0), arr->strides());
    EXPECT_TRUE(arr->isEvaluated());
    EXPECT_TRUE(arr->isOwner());
    EXPECT_FALSE(arr->getBuffer());
    // The conversion to Param must cope with an array that has no buffer and give a null pointer.
    const cuda::Param<float> p = *arr;
    EXPECT_EQ(nullptr, p.pointer);
    cuda::deleteArray(arr);
    // Deleting a null array must do nothing.
    cuda::deleteArray<float>(nullptr);
}

TEST_F(ArrayTest, DeviceDataIsTakenOverWithoutACopy) {
    float *ptr = cuda::allocDeviceMemory<float>(4);
    // The array owns ptr from here on, so the test does not free it.
    Array<float> arr = cuda::arrayFromDeviceData<float>(d4(4), ptr);
    EXPECT_EQ(ptr, arr.get(false));
}

TEST_F(ArrayTest, StridedHostDataKeepsItsLayout) {
    // Two columns of three elements, 5 apart, after an offset of 2.
    const std::vector<int> host = sequence<int>(12);
    // The layout selects positions 2, 3, 4 and 7, 8, 9, which hold 3, 4, 5 and 8, 9, 10. A column
    // stride of 5 for columns of 3 elements leaves gaps, so the array is not linear.
    Array<int> arr(d4(3, 2), d4(1, 5, 10, 10), 2, host.data(), false);
    EXPECT_FALSE(arr.isLinear());
    EXPECT_TRUE(sameValues(gather(host, d4(3, 2, 1, 1), d4(1, 5, 10, 10), 2), hostValues(arr)));
}

// A parent, one index, and optionally a second index applied to the first
// view: the view's layout must select the same elements as the host
// reference of the two selections.
struct ViewCase {
    // Becomes part of the generated test name, so it must be unique and made of letters and digits
    // only.
    const char *name;
    ql::dim4 parentDims;
    std::vector<ql_seq> first;
    // Empty when the case has a single selection.
    std::vector<ql_seq> second;
};

// Maps a selection back to the original buffer without using strides of views. positions[p] is the
// buffer element at packed position p of the current shape, so feeding the result into a second
// call composes two selections.
std::vector<size_t> selectIndex(const std::vector<size_t> &positions, const ql::dim4 &dims,
                                const std::vector<ql_seq> &index, ql::dim4 &outDims) {
    const ql::dim4 sub = common::toDims(index, dims);
    const ql::dim4 start = common::toOffset(index, dims);
    std::vector<size_t> out;
    for (dim_t l = 0; l < sub[3]; l++)
        for (dim_t k = 0; k < sub[2]; k++)
            for (dim_t j = 0; j < sub[1]; j++)
                for (dim_t i = 0; i < sub[0]; i++) {
                    const dim_t at[4] = {i, j, k, l};
                    dim_t src[4];
                    for (unsigned d = 0; d < 4; d++) {
                        // A step of 0 marks a whole dimension, and dimensions past the end of the
                        // index are whole as well; both advance by 1. For seq(9, 0, -1) the start
                        // is 9, so i = 2 reads row 7.
                        const double step = d < index.size() ? index[d].step : 0;
                        src[d] = start[d] + at[d] * static_cast<dim_t>(step == 0 ? 1 : step);
                    }
                    out.push_back(positions[static_cast<size_t>(
                        src[0] + dims[0] * (src[1] + dims[1] * (src[2] + dims[2] * src[3])))]);
                }
    // Assigned only after the loops, because the caller may pass the same object as dims and
    // outDims, and the loops still need the old shape.
    outDims = sub;
    return out;
}

class ArrayViews : public CudaArrayTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ArrayViews, SelectTheReferenceElements) {
    const ViewCase &c = GetParam();
    const std::vector<float> values = sequence<float>(static_cast<size_t>(c.parentDims.elements()));
    Array<float> parent = cuda::arrayFromHostData<float>(c.parentDims, values.data());

    std::vector<size_t> positions(values.size());
    // Before any selection each position stands for itself.
    for (size_t i = 0; i < positions.size(); i++) positions[i] = i;
    ql::dim4 dims;
    positions = selectIndex(positions, c.parentDims, c.first, dims);
    Array<float> view = cuda::subArray(parent, c.first, false);
    if (!c.second.empty()) {
        positions = selectIndex(positions, dims, c.second, dims);
        // The second selection is relative to the first view, yet the result must still refer to
        // the parent's buffer, as checked below.
        view = cuda::subArray(view, c.second, false);
    }
    std::vector<float> expected;
    for (size_t p : positions) expected.push_back(values[p]);

    EXPECT_FALSE(view.isOwner());
    EXPECT_EQ(parent.getBuffer(), view.getBuffer());
    EXPECT_EQ(dims, view.dims());
    // The elements are read twice, directly through the view's layout and after packing into a new
    // array, and both must match the reference.
    EXPECT_TRUE(sameValues(expected, hostValues(view)));
    EXPECT_TRUE(sameValues(expected, hostValues(cuda::copyArray(view))));
}

// In ViewOfAStridedView the first index keeps rows 1, 3, 5, 7, 9 and columns 0, 2, 4, 6; the
// second keeps entries 1 and 3 of those rows and 1 to 3 of those columns, which are parent rows 3,
// 7 and columns 2, 4, 6. In ViewOfAReversedView the second index picks parent rows 9, 6, 3.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArrayViews,
    ::testing::Values(
        ViewCase{"RowsAndEveryOtherColumn", d4(10, 8), {seq(2, 5), seq(0, 7, 2)}, {}},
        ViewCase{"EveryOtherRow", d4(10, 8), {seq(0, 9, 2), span()}, {}},
        ViewCase{"Reversed", d4(10, 8), {seq(9, 0, -1), span()}, {}},
        ViewCase{"ThirdDimensionSlice", d4(4, 3, 5), {span(), seq(1, 2), seq(4, 0, -2)}, {}},
        ViewCase{"ViewOfAStridedView",
                 d4(10, 8),
                 {seq(1, 9, 2), seq(0, 7, 2)},
                 {seq(1, 4, 2), seq(1, 3)}},
        ViewCase{"ViewOfAReversedView",
                 d4(12, 6, 2),
                 {seq(11, 0, -1), seq(1, 5, 2), span()},
                 {seq(2, 8, 3), span(), seq(1, 1)}},
        ViewCase{
            "ViewOfAnOffsetView", d4(9, 9), {seq(3, 8), seq(2, 8)}, {seq(1, 4, 3), seq(0, 6, 2)}}),
    [](const ::testing::TestParamInfo<ViewCase> &info) { return std::string(info.param.name); });

TEST_F(ArrayTest, ViewStridesOfADenseParent) {
    const std::vector<float> values = sequence<float>(80);
    Array<float> parent = cuda::arrayFromHostData<float>(d4(10, 8), values.data());

    // Copying is asked for here, but the first stride is 1 and no stride is negative, so the
    // result stays a view. Every other column of 10 elements gives a column stride of 20, and row
    // 2 gives the offset.
    Array<float> a = cuda::subArray(parent, {seq(2, 5), seq(0, 7, 2)}, true);
    EXPECT_FALSE(a.isOwner());
    EXPECT_EQ(d4(1, 20, 80, 80), a.strides());
    EXPECT_EQ(2, a.getOffset());

    // A reversed dimension starts at its last element, hence offset 9 with stride -1.
    Array<float> b = cuda::subArray(parent, {seq(9, 0, -1), span()}, false);
    EXPECT_EQ(d4(-1, 10, 80, 80), b.strides());
    EXPECT_EQ(9, b.getOffset());

    // With copy asked, a first stride other than 1 or a negative stride packs.
    for (const std::vector<ql_seq> &index :
         {std::vector<ql_seq>{seq(0, 9, 2), span()}, std::vector<ql_seq>{seq(9, 0, -1), span()}}) {
        Array<float> c = cuda::subArray(parent, index, true);
        EXPECT_TRUE(c.isOwner());
        EXPECT_NE(parent.getBuffer(), c.getBuffer());
        EXPECT_EQ(common::defaultStrides(c.dims()), c.strides());
    }
}

TEST_F(ArrayTest, WriteIntoAViewLeavesTheParentAlone) {
    const std::vector<int> values = sequence<int>(20);
    Array<int> parent = cuda::arrayFromHostData<int>(d4(5, 4), values.data());
    Array<int> view = cuda::subArray(parent, {seq(1, 3), seq(1, 2)}, false);

    const std::vector<int> fresh = {-1, -2, -3, -4, -5, -6};
    // The six values cover the whole 3 x 2 view. The write gives the view a buffer of its own
    // instead of writing through to the parent.
    cuda::writeHostDataArray(view, fresh.data(), fresh.size() * sizeof(int));
    EXPECT_TRUE(view.isOwner());
    EXPECT_TRUE(sameValues(fresh, hostValues(view)));
    EXPECT_TRUE(sameValues(values, hostValues(parent)));

    // Device data written into a view goes the same way.
    Array<int> source = cuda::arrayFromHostData<int>(d4(6), fresh.data());
    Array<int> view2 = cuda::subArray(parent, {seq(0, 2), seq(2, 3)}, false);
    cuda::writeDeviceDataArray(view2, source.get(), 6 * sizeof(int));
    EXPECT_TRUE(sameValues(fresh, hostValues(view2)));
    EXPECT_TRUE(sameValues(values, hostValues(parent)));
}

TEST_F(ArrayTest, WriteLargerThanTheArrayIsRefused) {
    const std::vector<int> values(10, 3);
    Array<int> arr = cuda::emptyArray<int>(d4(4));
    // Ten integers take 40 bytes and the array has room for 16, so the call must throw.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, errorCodeOf([&] {
                  cuda::writeHostDataArray(arr, values.data(), values.size() * sizeof(int));
              }));
    // A write of part of the array is fine.
    cuda::writeHostDataArray(arr, values.data(), 2 * sizeof(int));
}

TEST_F(ArrayTest, ExclusivePointerOfASharedOrViewedArrayIsACompactCopy) {
    const std::vector<double> values = sequence<double>(12);
    Array<double> parent = cuda::arrayFromHostData<double>(d4(4, 3), values.data());
    Array<double> view = cuda::subArray(parent, {seq(1, 2), span()}, false);

    // The caller may write through this pointer, so it must not reach the parent's buffer. The
    // view moves to a packed buffer of its own, which is why its offset drops to 0.
    double *ptr = view.exclusiveDevicePointer();
    EXPECT_TRUE(view.isOwner());
    EXPECT_EQ(0, view.getOffset());
    EXPECT_NE(parent.getBuffer(), view.getBuffer());
    EXPECT_EQ(view.get(), ptr);
    // The parent's layout of the view, offset 1 and column stride 4, picks elements 1, 2, 5, 6, 9,
    // 10.
    EXPECT_TRUE(sameValues(gather(values, d4(2, 3, 1, 1), d4(1, 4, 12, 12), 1), hostValues(view)));

    // An unshared owner keeps its buffer.
    Array<double> alone = cuda::arrayFromHostData<double>(d4(12), values.data());
    double *before = alone.get();
    EXPECT_EQ(before, alone.exclusiveDevicePointer());
}

TEST_F(ArrayTest, ParamTakesOverABufferWithItsLayout) {
    cuda::Param<int> p;
    p.pointer = cuda::allocDeviceMemory<int>(6);
    // The strides describe a dense 3 x 2 block, so the buffer dimensions derived for the array
    // equal its own dimensions.
    const dim_t dims[4] = {3, 2, 1, 1}, strides[4] = {1, 3, 6, 6};
    for (int i = 0; i < 4; i++) {
        p.dims[i] = dims[i];
        p.strides[i] = strides[i];
    }
    // Ownership of the allocation passes to the array, so the pointer is not freed here.
    Array<int> arr = cuda::arrayFromParam(p);
    EXPECT_EQ(p.pointer, arr.get());
    EXPECT_EQ(d4(3, 2, 1, 1), arr.getBufferDims());
    EXPECT_TRUE(arr.isOwner());
}

TEST_F(ArrayTest, ExpressionNodeOfAViewCountsTheWholeBuffer) {
    Array<float> parent = cuda::emptyArray<float>(d4(10, 10));
    Array<float> view = cuda::subArray(parent, {seq(0, 1), seq(0, 1)}, false);
    cuda::JIT::NodeHandle leaf = view.expressionNode();
    // Asking again returns the same leaf, so several expressions on one view share a node.
    EXPECT_EQ(leaf, view.expressionNode());
    unsigned nodes = 0, buffers = 0, bytes = 0;
    // The counts are returned through the three references. The view has 4 elements, but its leaf
    // keeps all 100 floats of the parent alive, so 400 bytes are counted.
    leaf->measureTree(nodes, buffers, bytes);
    leaf->clearMarks();
    EXPECT_EQ(1u, nodes);
    EXPECT_EQ(1u, buffers);
    EXPECT_EQ(400u, bytes);
}

}  // namespace

#endif
