// The typed array: round trips for every element type, views, writers,
// device-pointer access and evaluation.
#include "opencl_test_util.hpp"

#include <Array.hpp>
#include <copy.hpp>
#include <err_opencl.hpp>
#include <jit/jit_api.hpp>
#include <memory.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

using namespace opencl;

namespace {

// Sizes the vector from elements(), so a view yields just its selected elements, packed in
// column-major order. An empty array gives an empty vector.
template <typename T>
std::vector<T> toHost(const Array<T> &arr) {
    std::vector<T> host(static_cast<size_t>(arr.elements()));
    copyData(host.data(), arr);
    return host;
}

// Reference: element (i, j) of a column-major rows x cols matrix.
std::vector<int> selectHost(const std::vector<int> &m, int rows, const std::vector<int> &r,
                            const std::vector<int> &c) {
    std::vector<int> out;
    // Columns form the outer loop so that the result has the column-major order toHost returns.
    // With 10 rows, row 2 of column 4 reads m[42].
    for (int j : c)
        for (int i : r) out.push_back(m[static_cast<size_t>(j * rows + i)]);
    return out;
}

// Both ends are included and a negative step counts down: range(0, 8, 2) gives 0, 2, 4, 6, 8 and
// range(9, 0, -1) gives ten values. The step must not be 0, since the loop would then never end
// when begin is at or above end.
std::vector<int> range(int begin, int end, int step) {
    std::vector<int> v;
    for (int i = begin; step > 0 ? i <= end : i >= end; i += step) v.push_back(i);
    return v;
}

// A sequence with step 0 selects the whole dimension, whatever its begin and end hold; on the ten
// by ten parent it gives extent 10.
const ql_seq kSpan{1, 1, 0};

// Each element equals its own linear index, so (i, j) holds 10 * j + i and a wrong value in a
// failed comparison shows which element was read instead.
Array<int> matrix10x10() {
    const std::vector<int> host = [] {
        std::vector<int> v(100);
        for (int i = 0; i < 100; i++) v[static_cast<size_t>(i)] = i;
        return v;
    }();
    return arrayFromHostData<int>(ql::dim4(10, 10, 1, 1), host.data());
}

}  // namespace

template <typename T>
class OpenCLArrayTypes : public testing::Test {};
using AllTypes = testing::Types<char, uchar, short, ushort, int, uint, float, double, cdouble,
                                cfloat, intl, uintl>;
TYPED_TEST_SUITE(OpenCLArrayTypes, AllTypes);

TYPED_TEST(OpenCLArrayTypes, HostRoundTrip) {
    using T = TypeParam;
    const std::vector<T> host = ocltest::sequence<T>(24);
    const Array<T> arr = arrayFromHostData<T>(ql::dim4(2, 3, 4, 1), host.data());
    EXPECT_EQ(TypeTraits<T>::dtype, arr.getType());
    // The low byte is masked off, so the comparison covers just the bits above it.
    EXPECT_EQ(0x400, arr.getDevId() & ~0xff);
    EXPECT_TRUE(arr.isEvaluated() && arr.isOwner());
    const std::vector<T> back = toHost(arr);
    for (size_t i = 0; i < host.size(); i++)
        EXPECT_TRUE(ocltest::sameValue(host[i], back[i])) << "element " << i;

    // Copies share the buffer; a dense copy does not.
    const Array<T> shared = arr;
    // Pointer equality of the cl::Buffer objects is how these tests tell a shared buffer from a
    // copied one.
    EXPECT_EQ(arr.get(), shared.get());
    EXPECT_NE(arr.get(), copyArray(arr).get());
}

TEST(OpenCLArray, EmptyArrays) {
    std::unique_ptr<Array<float>> fresh(newEmptyArray<float>());
    for (const Array<float> *arr : {fresh.get()}) {
        EXPECT_TRUE(arr->isEvaluated() && arr->isOwner());
        // Strides are running products of the dims, starting at 1, so zero dims leave 1 followed
        // by zeros.
        EXPECT_EQ(ql::dim4(1, 0, 0, 0), arr->strides());
        EXPECT_EQ(0, arr->getOffset());
        EXPECT_EQ(nullptr, arr->get());
    }
    const Array<double> none = emptyArray<double>(ql::dim4(0, 0, 0, 0));
    EXPECT_EQ(nullptr, none.get());
    EXPECT_TRUE(toHost(none).empty());
}

TEST(OpenCLArray, DoublePrecisionGuard) {
    setDoubleSupportOverride(0);
    // Caught by hand, because EXPECT_THROW checks just the type and the error code and message
    // matter here too.
    try {
        emptyArray<double>(ql::dim4(2, 1, 1, 1));
        ADD_FAILURE() << "double array made without double support";
    } catch (const common::QlError &err) {
        EXPECT_EQ(QL_ERR_NO_DOUBLE, err.errorCode());
        EXPECT_STREQ("Double precision not supported", err.what());
    }
    EXPECT_THROW(emptyArray<cdouble>(ql::dim4(2, 1, 1, 1)), common::QlError);
    EXPECT_NO_THROW(emptyArray<cfloat>(ql::dim4(2, 1, 1, 1)));
    // The override is global state that would outlast this test, so it is undone before the last
    // check. The checks above are EXPECT rather than ASSERT, so a failed one still reaches this
    // line.
    setDoubleSupportOverride(-1);
    EXPECT_NO_THROW(emptyArray<double>(ql::dim4(2, 1, 1, 1)));
}

// One subArray call and its expected result. index and copy are the arguments; rows and cols list
// the parent indices the result must hold, in order, and feed selectHost as an independent
// reference.
struct ViewCase {
    const char *name;
    std::vector<ql_seq> index;
    bool copy;
    bool isView;
    ql::dim4 dims;
    dim_t offset;  // checked for views
    ql::dim4 strides;
    std::vector<int> rows, cols;
};

// A view keeps the parent's buffer: its offset is the sum of begin times stride, and its strides
// are the parent's times the step. Columns 0 to 8 by 2 give stride 20, and reversed columns start
// at 9 * 10 = 90 with stride -10. With copy set, a row step of 2 or reversed columns produce a
// dense array instead, while a column step of 2 stays a view. An end or begin of -1 means the last
// index, and dimensions without a sequence are taken at index 0.
TEST(OpenCLSubArray, ViewsAndCopiesOfATenByTen) {
    const Array<int> parent = matrix10x10();
    const std::vector<int> host = toHost(parent);
    const ViewCase cases[] = {
        {"span span",
         {kSpan, kSpan},
         true,
         true,
         {10, 10, 1, 1},
         0,
         {1, 10, 100, 100},
         range(0, 9, 1),
         range(0, 9, 1)},
        {"rows 2-7, every second column",
         {{2, 7, 1}, {0, 8, 2}},
         true,
         true,
         {6, 5, 1, 1},
         2,
         {1, 20, 100, 100},
         range(2, 7, 1),
         range(0, 8, 2)},
        {"every second row, copied",
         {{0, 8, 2}, kSpan},
         true,
         false,
         {5, 10, 1, 1},
         0,
         {1, 5, 50, 50},
         range(0, 8, 2),
         range(0, 9, 1)},
        {"every second row, view",
         {{0, 8, 2}, kSpan},
         false,
         true,
         {5, 10, 1, 1},
         0,
         {2, 10, 100, 100},
         range(0, 8, 2),
         range(0, 9, 1)},
        {"reversed columns, copied",
         {kSpan, {9, 0, -1}},
         true,
         false,
         {10, 10, 1, 1},
         0,
         {1, 10, 100, 100},
         range(0, 9, 1),
         range(9, 0, -1)},
        {"reversed columns, view",
         {kSpan, {9, 0, -1}},
         false,
         true,
         {10, 10, 1, 1},
         90,
         {1, -10, 100, 100},
         range(0, 9, 1),
         range(9, 0, -1)},
        {"last row",
         {{-1, -1, 1}, kSpan},
         true,
         true,
         {1, 10, 1, 1},
         9,
         {1, 10, 100, 100},
         {9},
         range(0, 9, 1)},
        {"one sequence",
         {{3, 5, 1}},
         true,
         true,
         {3, 1, 1, 1},
         3,
         {1, 10, 100, 100},
         {3, 4, 5},
         {0}},
    };
    for (const ViewCase &c : cases) {
        const Array<int> sub = subArray(parent, c.index, c.copy);
        EXPECT_EQ(c.dims, sub.dims()) << c.name;
        EXPECT_EQ(!c.isView, sub.isOwner()) << c.name;
        // Both directions are checked: a view must share the parent's buffer, and a copy must not.
        EXPECT_EQ(c.isView, sub.get() == parent.get()) << c.name;
        EXPECT_EQ(c.strides, sub.strides()) << c.name;
        if (c.isView) {
            EXPECT_EQ(c.offset, sub.getOffset()) << c.name;
        }
        EXPECT_EQ(selectHost(host, 10, c.rows, c.cols), toHost(sub)) << c.name;
    }
}

TEST(OpenCLSubArray, ViewOfAViewAndRangeErrors) {
    const Array<int> parent = matrix10x10();
    const Array<int> b = subArray(parent, {kSpan, {0, 8, 2}}, true);
    const Array<int> c = subArray(b, {kSpan, {1, 2, 1}}, true);
    // Offsets and strides build up through views: b has column stride 20, so starting at its
    // column 1 gives offset 20. Columns 1 and 2 of b are columns 2 and 4 of the parent.
    EXPECT_EQ(20, c.getOffset());
    EXPECT_EQ(ql::dim4(1, 20, 100, 100), c.strides());
    EXPECT_EQ(selectHost(toHost(parent), 10, range(0, 9, 1), {2, 4}), toHost(c));
    try {
        // Index 10 is the first one outside a dimension of ten.
        subArray(parent, {{10, 10, 1}, kSpan}, true);
        ADD_FAILURE() << "begin 10 accepted";
    } catch (const common::DimensionError &err) {
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err.errorCode());
        EXPECT_EQ("seq.begin >= -DBL_MIN && seq.begin < parentDim", err.expected());
    }
}

TEST(OpenCLSubArray, ParamAndLeafOfAView) {
    std::vector<int> host(20);
    const Array<int> parent = arrayFromHostData<int>(ql::dim4(5, 4, 1, 1), host.data());
    const Array<int> view = subArray(parent, {{1, 3, 1}, kSpan}, false);
    const Param p = view;
    EXPECT_EQ(parent.get(), p.data);
    EXPECT_EQ(1, p.info.offset);
    EXPECT_EQ(5, p.info.strides[1]);
    auto leaf = std::dynamic_pointer_cast<JIT::BufferNode>(view.expressionNode());
    ASSERT_TRUE(leaf);
    // The leaf reports the whole parent buffer, 20 ints of 4 bytes, and not just the 12 elements
    // the view selects.
    EXPECT_EQ(20 * 4, leaf->bytes());
    // The view takes 3 of every 5 rows, leaving gaps between its columns, so a flat index cannot
    // address it.
    EXPECT_FALSE(leaf->isLinear());
    // Asking again must return the same node, not a new one for the same buffer.
    EXPECT_EQ(leaf, view.expressionNode());
    auto dense = std::dynamic_pointer_cast<JIT::BufferNode>(parent.expressionNode());
    EXPECT_TRUE(dense->isLinear());
}

TEST(OpenCLArray, WritersAndDevicePointer) {
    Array<int> parent = matrix10x10();
    const std::vector<int> before = toHost(parent);

    // Writing into a view makes it a compact copy; the parent stays.
    Array<int> view = subArray(parent, {{0, 4, 1}, {0, 1, 1}}, false);
    const std::vector<int> ones(10, 1);
    writeHostDataArray(view, ones.data(), ones.size() * sizeof(int));
    EXPECT_TRUE(view.isOwner());
    EXPECT_EQ(ones, toHost(view));
    EXPECT_EQ(before, toHost(parent));

    // Writing into a plain copy of an owner changes both.
    Array<int> copy = parent;
    const std::vector<int> sevens(3, 7);
    writeHostDataArray(copy, sevens.data(), sevens.size() * sizeof(int));
    // Just the first three elements were overwritten through copy, so index 2 is the last one that
    // shows the write in parent.
    EXPECT_EQ(7, toHost(parent)[2]);

    // device(): a shared buffer is copied, an unshared one handed out as is.
    cl::Buffer *shared = parent.get();
    cl::Buffer *own = copy.device();
    EXPECT_NE(shared, own);
    // After the first call copy is the sole holder of its new buffer, so a second call has nothing
    // to copy.
    EXPECT_EQ(own, copy.device());
    // This view shares parent's buffer, so device() must pack it into a buffer of its own with the
    // same elements.
    Array<int> columns = subArray(parent, {kSpan, {0, 8, 2}}, false);
    columns.device();
    EXPECT_EQ(0, columns.getOffset());
    EXPECT_EQ(selectHost(toHost(parent), 10, range(0, 9, 1), range(0, 8, 2)), toHost(columns));

    // A device write copies from a cl_mem and leaves its count alone.
    Array<int> target = emptyArray<int>(ql::dim4(10, 1, 1, 1));
    // The call operator of cl::Buffer returns the raw handle without retaining it, so src adds
    // nothing to the count checked below.
    cl_mem src = (*copy.get())();
    // Commands in flight, and the enqueued copy until it is done and let
    // go of, hold references of their own; once they are let go of, only
    // `copy` holds src, before and after the write.
    ASSERT_EQ(1u, ocltest::settledReferenceCount(src, 1));
    writeDeviceDataArray(target, src, 10 * sizeof(int));
    EXPECT_EQ(1u, ocltest::settledReferenceCount(src, 1));
    // copy holds 100 elements and the write took 10 ints, so target must match its first ten.
    const std::vector<int> whole = toHost(copy);
    EXPECT_EQ(std::vector<int>(whole.begin(), whole.begin() + 10), toHost(target));
}

TEST(OpenCLArray, StridedHostArrayHoldsItsWholeExtent) {
    // dims {2, 3}, strides {1, 4}, offset 1: elements up to 1 + 1 + 2*4 = 10.
    std::vector<float> host(11);
    for (size_t i = 0; i < host.size(); i++) host[i] = static_cast<float>(i);
    const ql::dim4 dims(2, 3, 1, 1), strides(1, 4, 12, 12);
    const Array<float> arr = createStridedArray<float>(dims, strides, 1, host.data(), false);
    EXPECT_EQ(1, arr.getOffset());
    EXPECT_EQ(1024u, arr.get()->getInfo<CL_MEM_SIZE>());  // 11 floats, rounded
    // Element (i, j) lies at 1 + i + 4 * j, which skips host values 3, 4, 7 and 8. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<float>{1, 2, 5, 6, 9, 10}), toHost(arr));
}

TEST(OpenCLArray, CopyingDeviceConstructor) {
    const std::vector<short> host = ocltest::sequence<short>(8);
    const Array<short> src = arrayFromHostData<short>(ql::dim4(8, 1, 1, 1), host.data());
    // The offset is in bytes: 4 * sizeof(short) skips the first four elements. The final true asks
    // for a copy, hence the different buffer below.
    const Array<short> tail(ql::dim4(4, 1, 1, 1), (*src.get())(), 4 * sizeof(short), true);
    EXPECT_EQ(std::vector<short>(host.begin() + 4, host.end()), toHost(tail));
    EXPECT_NE(src.get(), tail.get());
}

TEST(OpenCLArray, ConstantsArePendingUntilUsed) {
    Array<float> c = constantArray<float>(ql::dim4(3, 4, 1, 1), 2.5f);
    EXPECT_FALSE(c.isEvaluated());
    // Taken while c is still pending, so it shows that evaluating c leaves earlier copies pending;
    // each is evaluated by its own use.
    const Array<float> early = c;
    // Converting to Param needs a real buffer, so this line is what evaluates c.
    const Param p = c;
    EXPECT_TRUE(c.isEvaluated());
    EXPECT_EQ(ql::dim4(1, 3, 12, 12), c.strides());
    EXPECT_EQ(0, p.info.offset);
    EXPECT_EQ(std::vector<float>(12, 2.5f), toHost(c));
    EXPECT_FALSE(early.isEvaluated());
    EXPECT_EQ(std::vector<float>(12, 2.5f), toHost(early));
    cl::Buffer *buffer = c.get();
    // Evaluating an already evaluated array must keep its buffer.
    c.eval();
    EXPECT_EQ(buffer, c.get());
}
