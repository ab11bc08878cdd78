// Strided arrays over host and device memory, the layout queries and the raw
// buffer pointer.
#include "api_test_util.hpp"

using namespace apitest;

namespace {

struct Layout {
    const char *name;
    dim_t offset;
    std::vector<dim_t> dims;
    std::vector<dim_t> strides;   // as given
    std::vector<dim_t> complete;  // all four, missing ones completed
    size_t reach;                 // offset + 1 + sum((d - 1) * s)
    bool linear;
};

std::ostream &operator<<(std::ostream &os, const Layout &l) { return os << l.name; }

const Layout kLayouts[] = {
    {"Padded", 2, {4, 3}, {1, 6}, {1, 6, 18, 18}, 18, false},
    {"Dense", 0, {4, 3}, {1, 4}, {1, 4, 12, 12}, 12, true},
    // The largest stride is not the last one: the buffer reaches past
    // offset + d3 * s3.
    {"Interleaved", 1, {2, 2, 2}, {1, 100, 10}, {1, 100, 10, 20}, 113, false},
    {"Four", 3, {2, 2, 2, 2}, {1, 3, 7, 16}, {1, 3, 7, 16}, 31, false},
    // A dimension of one element is never stepped along, so its stride may
    // be anything, beyond 32 bits too; the completed one past the last given
    // extent of 1 as well.
    {"FarStrideOfOne",
     0,
     {6, 13, 1, 3},
     {1, 7, dim_t(1) << 40, 3},
     {1, 7, dim_t(1) << 40, 3},
     96,
     false},
    {"FarStrideOfTheLastOne",
     1,
     {4, 3, 1},
     {1, 5, dim_t(1) << 31},
     {1, 5, dim_t(1) << 31, dim_t(1) << 31},
     15,
     false},
};

class StridedLayout : public ::testing::TestWithParam<Layout> {};

ql_array stridedArray(const void *data, const Layout &l, ql_source location) {
    ql_array arr = nullptr;
    EXPECT_EQ(QL_SUCCESS,
              ql_create_strided_array(&arr, data, l.offset, static_cast<unsigned>(l.dims.size()),
                                      l.dims.data(), l.strides.data(), f32, location));
    return arr;
}

}  // namespace

TEST_P(StridedLayout, HostDataReadsBackAlongTheStrides) {
    const Layout &l = GetParam();
    // Exactly the elements the layout reaches.
    const std::vector<float> host = sequence<float>(l.reach, 1);
    Handle a(stridedArray(host.data(), l, qlHost));
    dim_t offset = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_offset(&offset, a));
    EXPECT_EQ(l.offset, offset);
    EXPECT_EQ(l.complete, stridesOf(a));
    bool linear = !l.linear, owner = false;
    ASSERT_EQ(QL_SUCCESS, ql_is_linear(&linear, a));
    EXPECT_EQ(l.linear, linear);
    ASSERT_EQ(QL_SUCCESS, ql_is_owner(&owner, a));
    EXPECT_TRUE(owner);
    EXPECT_EQ(gather(host, l.offset, l.dims, l.strides), readBack<float>(a));

    Handle copy;
    ASSERT_EQ(QL_SUCCESS, ql_copy_array(copy.out(), a));
    EXPECT_EQ(gather(host, l.offset, l.dims, l.strides), readBack<float>(copy));
}

// A pending expression over the array reads each element through the
// layout, in an element-wise kernel and in a reduction of the expression.
TEST_P(StridedLayout, PendingExpressionsReadAlongTheStrides) {
    const Layout &l = GetParam();
    const std::vector<float> host = sequence<float>(l.reach, 1);
    Handle a(stridedArray(host.data(), l, qlHost));
    const std::vector<float> want = gather(host, l.offset, l.dims, l.strides);
    double total = 0;
    for (float v : want) total += v;

    Handle wide;
    ASSERT_EQ(QL_SUCCESS, ql_cast(wide.out(), a, f64));
    double sum = 0, imag = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&sum, &imag, wide)) << lastError();
    EXPECT_EQ(total, sum);
    EXPECT_EQ(std::vector<double>(want.begin(), want.end()), readBack<double>(wide));
}

TEST_P(StridedLayout, DeviceMemoryIsTakenOver) {
    const Layout &l = GetParam();
    void *device = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_alloc_device(&device, static_cast<dim_t>(l.reach * sizeof(float))));
    Handle a(stridedArray(device, l, qlDevice));
    void *raw = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&raw, a));
    EXPECT_EQ(device, raw);

    // A write starts at the first element and may reach the last one.
    const std::vector<float> host = sequence<float>(l.reach, 2);
    const size_t bytes = (l.reach - static_cast<size_t>(l.offset)) * sizeof(float);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(a, host.data() + l.offset, bytes, qlHost));
    EXPECT_EQ(gather(host, l.offset, l.dims, l.strides), readBack<float>(a));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_write_array(a, host.data(), bytes + sizeof(float), qlHost));

    a.reset();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(device));
}

INSTANTIATE_TEST_SUITE_P(StridedArrays, StridedLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StridedArrays, DenseArrayLayout) {
    Handle a = hostArray(sequence<int>(12), {3, 4});
    dim_t offset = -1;
    ASSERT_EQ(QL_SUCCESS, ql_get_offset(&offset, a));
    EXPECT_EQ(0, offset);
    EXPECT_EQ((std::vector<dim_t>{1, 3, 12, 12}), stridesOf(a));
    bool linear = false;
    ASSERT_EQ(QL_SUCCESS, ql_is_linear(&linear, a));
    EXPECT_TRUE(linear);
}

TEST(StridedArrays, RawPointerOfAViewIsItsParentsBuffer) {
    Handle parent = hostArray(sequence<short>(100), {10, 10});
    Handle view = viewOf<short>(parent, {{2, 7, 1}, {0, 8, 2}});
    void *parentPtr = nullptr, *viewPtr = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&parentPtr, parent));
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&viewPtr, view));
    EXPECT_EQ(parentPtr, viewPtr);
    dim_t offset = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_offset(&offset, view));
    EXPECT_EQ(2, offset);
    EXPECT_EQ((std::vector<dim_t>{1, 20, 100, 100}), stridesOf(view));
    bool linear = true;
    ASSERT_EQ(QL_SUCCESS, ql_is_linear(&linear, view));
    EXPECT_FALSE(linear);
}

// A view made without a copy that steps along dimension 0 (as the
// destinations of assignments are) reads right in element-wise
// expressions, beside a dense array; a later write to its parent's buffer
// shows in a later expression.
TEST(StridedArrays, ExpressionsReadViewsThatStepAlongDimensionZero) {
    const std::vector<float> values = sequence<float>(12 * 8);
    Handle parent = hostArray(values, {12, 8});
    Handle view = viewOf<float>(parent.get(), {{1, 11, 2}, {0, 7, 1}});
    ASSERT_EQ(2, stridesOf(view)[0]);
    const std::vector<float> picked = gather(values, 1, {6, 8}, {2, 12});
    Handle dense = hostArray(picked, {6, 8});
    const auto sum = [&] {
        Handle out;
        EXPECT_EQ(QL_SUCCESS, ql_add(out.out(), view.get(), dense.get(), false));
        return readBack<float>(out);
    };
    std::vector<float> want(picked.size());
    for (size_t i = 0; i < want.size(); ++i) want[i] = 2 * picked[i];
    EXPECT_EQ(want, sum());

    const std::vector<float> fives(values.size(), 5.0f);
    ASSERT_EQ(QL_SUCCESS,
              ql_write_array(parent.get(), fives.data(), fives.size() * sizeof(float), qlHost));
    for (size_t i = 0; i < want.size(); ++i) want[i] = 5 + picked[i];
    EXPECT_EQ(want, sum());
}

TEST(StridedArrays, RawPointerEvaluatesOnce) {
    Handle a = pendingConstant<double>({3, 3}, 2.5);
    void *first = nullptr, *second = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&first, a));
    EXPECT_NE(nullptr, first);
    EXPECT_TRUE(isEvaluated<double>(a));
    ASSERT_EQ(QL_SUCCESS, ql_get_raw_ptr(&second, a));
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::vector<double>(9, 2.5), readBack<double>(a));
}
