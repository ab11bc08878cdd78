// Strided arrays over host and device memory, the layout queries and the raw
// buffer pointer.
#include "api_test_util.hpp"

#include <algorithm>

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
    // Columns of 3 elements 7 apart, after 5 unused ones.
    {"ColumnsApart", 5, {3, 4}, {1, 7}, {1, 7, 28, 28}, 29, false},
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

    // A write covers the elements, packed, and no more (the values follow the
    // elements' places, so places that several elements share agree).
    const std::vector<float> host =
        gather(sequence<float>(l.reach, 2), l.offset, l.dims, l.strides);
    const size_t bytes = host.size() * sizeof(float);
    ASSERT_EQ(QL_SUCCESS, ql_write_array(a, host.data(), bytes, qlHost));
    EXPECT_EQ(host, readBack<float>(a));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_write_array(a, host.data(), bytes + sizeof(float), qlHost));

    a.reset();
    EXPECT_EQ(QL_SUCCESS, ql_free_device(device));
}

namespace {

// The buffer positions of the elements of layout l, in column-major order.
std::vector<size_t> placesOf(const Layout &l) {
    const std::vector<dim_t> &s = l.complete;
    std::vector<dim_t> d = l.dims;
    d.resize(4, 1);
    std::vector<size_t> places;
    for (dim_t i3 = 0; i3 < d[3]; i3++)
        for (dim_t i2 = 0; i2 < d[2]; i2++)
            for (dim_t i1 = 0; i1 < d[1]; i1++)
                for (dim_t i0 = 0; i0 < d[0]; i0++)
                    places.push_back(static_cast<size_t>(l.offset + i0 * s[0] + i1 * s[1] +
                                                         i2 * s[2] + i3 * s[3]));
    return places;
}

// Every element of the memory at device (reach elements), read through a
// dense array that takes it over for the time of the read.
std::vector<float> deviceMemory(void *device, size_t reach) {
    Handle whole;
    const dim_t n = static_cast<dim_t>(reach);
    EXPECT_EQ(QL_SUCCESS, ql_device_array(whole.out(), device, 1, &n, f32));
    return readBack<float>(whole);
}

}  // namespace

// A write stores the given values as the array's elements in column-major
// order, each at its place along the strides, whether the array's data came
// from the host or is the caller's device memory, and whether the values
// come from host or device memory; a write that ends early keeps the
// elements after it. Nothing between the elements changes: in the caller's
// memory the bytes there keep their values.
TEST_P(StridedLayout, WritesGoThroughTheStrides) {
    const Layout &l = GetParam();
    const std::vector<float> initial = sequence<float>(l.reach, 3);
    const std::vector<size_t> places = placesOf(l);
    const size_t elements = places.size();
    // Each value names its element's place, so elements that share a place
    // (a layout may fold onto itself) are given the same value.
    std::vector<float> values(elements);
    for (size_t k = 0; k < elements; k++) values[k] = -static_cast<float>(places[k] + 1);
    struct Case {
        const char *name;
        ql_source data, from;
        size_t count;  // elements written
        bool byClass;  // through ql::array::write
    };
    const Case cases[] = {
        {"host data, host values", qlHost, qlHost, elements, false},
        {"host data, device values", qlHost, qlDevice, elements, false},
        {"device data, host values", qlDevice, qlHost, elements, false},
        {"device data, device values", qlDevice, qlDevice, elements, false},
        {"host data, the first values only", qlHost, qlHost, elements / 2, false},
        {"device data, the first values only", qlDevice, qlDevice, elements / 2, false},
        {"host data, the class's write", qlHost, qlHost, elements, true},
        {"device data, the class's write of device values", qlDevice, qlDevice, elements, true},
    };
    // Where elements share places, which of them a write that ends early
    // leaves there is not defined.
    std::vector<size_t> sorted = places;
    std::sort(sorted.begin(), sorted.end());
    const bool folds = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    for (const Case &c : cases) {
        if (folds && c.count < elements) continue;
        SCOPED_TRACE(c.name);
        void *device = nullptr;
        Handle a;
        if (c.data == qlDevice) {
            ASSERT_EQ(QL_SUCCESS,
                      ql_alloc_device(&device, static_cast<dim_t>(l.reach * sizeof(float))));
            Handle whole;
            const dim_t n = static_cast<dim_t>(l.reach);
            ASSERT_EQ(QL_SUCCESS, ql_device_array(whole.out(), device, 1, &n, f32));
            ASSERT_EQ(QL_SUCCESS, ql_write_array(whole, initial.data(),
                                                 initial.size() * sizeof(float), qlHost));
            whole.reset();
            *a.out() = stridedArray(device, l, qlDevice);
        } else {
            *a.out() = stridedArray(initial.data(), l, qlHost);
        }
        const size_t bytes = c.count * sizeof(float);
        Handle source = hostArray(values, {static_cast<dim_t>(elements)});
        void *sourcePtr = nullptr;
        if (c.from == qlDevice) {
            ASSERT_EQ(QL_SUCCESS, ql_get_device_ptr(&sourcePtr, source));
        }
        const void *from = c.from == qlDevice ? sourcePtr : values.data();
        if (c.byClass) {
            ql_array retained = nullptr;
            ASSERT_EQ(QL_SUCCESS, ql_retain_array(&retained, a));
            ql::array target(retained);
            target.write(static_cast<const float *>(from), bytes, c.from);
        } else {
            ASSERT_EQ(QL_SUCCESS, ql_write_array(a, from, bytes, c.from)) << lastError();
        }
        if (c.from == qlDevice) {
            ASSERT_EQ(QL_SUCCESS, ql_unlock_array(source));
        }

        // The caller's memory as the write leaves it, and the elements read from it.
        std::vector<float> memory = initial;
        for (size_t k = 0; k < c.count; k++) memory[places[k]] = values[k];
        EXPECT_EQ(gather(memory, l.offset, l.dims, l.strides), readBack<float>(a));
        bool linear = true;
        ASSERT_EQ(QL_SUCCESS, ql_is_linear(&linear, a));
        EXPECT_EQ(l.linear, linear) << "the array keeps its layout";
        if (c.data != qlDevice) continue;
        a.reset();
        // Between the elements the caller's memory keeps its values.
        EXPECT_EQ(memory, deviceMemory(device, l.reach));
        EXPECT_EQ(QL_SUCCESS, ql_free_device(device));
    }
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
