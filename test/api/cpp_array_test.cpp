// ql::array: construction from every element type and source, ownership,
// transfers in both directions, assignment and queries.
#include "cpp_test_util.hpp"

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>
#include <utility>

using cpptest::extents;
using cpptest::thrown;
using cpptest::values;

namespace {

template <typename T>
T sample(int i) {
    if constexpr (std::is_same_v<T, ql::ql_cfloat>)
        return ql::ql_cfloat(float(i), float(-i));
    else if constexpr (std::is_same_v<T, ql::ql_cdouble>)
        return ql::ql_cdouble(i + 0.5, -i);
    else if constexpr (std::is_same_v<T, char>)
        return static_cast<char>(i % 2);
    else
        return static_cast<T>(i * 3 + 1);
}

template <typename T>
bool same(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
class CppArrayTyped : public ::testing::Test {};
using ElementTypes =
    ::testing::Types<char, unsigned char, short, unsigned short, int, unsigned, float, double,
                     ql::ql_cdouble, ql::ql_cfloat, long long, unsigned long long>;
TYPED_TEST_SUITE(CppArrayTyped, ElementTypes);

// Each typed constructor shape makes an array of T's element type holding the
// values; host, scalar and write move them back and forth.
TYPED_TEST(CppArrayTyped, ConstructsFromHostDataAndTransfers) {
    using T = TypeParam;
    std::vector<T> data(24);
    for (int i = 0; i < 24; ++i) data[i] = sample<T>(i);
    const std::vector<std::pair<ql::array, std::vector<dim_t>>> shapes = {
        {ql::array(24, data.data()), {24, 1, 1, 1}},
        {ql::array(4, 6, data.data()), {4, 6, 1, 1}},
        {ql::array(2, 3, 4, data.data()), {2, 3, 4, 1}},
        {ql::array(2, 3, 2, 2, data.data()), {2, 3, 2, 2}},
        {ql::array(ql::dim4(3, 2, 2, 2), data.data(), qlHost), {3, 2, 2, 2}},
    };
    const ql_dtype expected = ql::array(1, data.data()).type();
    for (const auto &shape : shapes) {
        const ql::array &a = shape.first;
        EXPECT_EQ(shape.second, extents(a.dims()));
        EXPECT_EQ(expected, a.type());
        T *back = a.host<T>();
        for (int i = 0; i < 24; ++i) EXPECT_TRUE(same(data[i], back[i])) << "element " << i;
        delete[] back;
        EXPECT_TRUE(same(data[0], a.scalar<T>()));
    }

    // write replaces the first two elements only.
    ql::array a(4, data.data());
    const T fresh[2] = {sample<T>(20), sample<T>(21)};
    a.write(fresh, sizeof(fresh));
    const std::vector<T> after = values<T>(a);
    EXPECT_TRUE(same(fresh[0], after[0]));
    EXPECT_TRUE(same(fresh[1], after[1]));
    EXPECT_TRUE(same(data[2], after[2]));
    EXPECT_TRUE(same(data[3], after[3]));
}

// Device memory handed out by one array is taken over by a new array.
TYPED_TEST(CppArrayTyped, ConstructsFromDeviceMemory) {
    using T = TypeParam;
    std::vector<T> data(6);
    for (int i = 0; i < 6; ++i) data[i] = sample<T>(i);
    ql::array source(6, data.data());
    T *ptr = source.copy().device<T>();
    ql::array adopted(2, 3, ptr, qlDevice);
    const std::vector<T> back = values<T>(adopted);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(data[i], back[i])) << "element " << i;
}

TEST(CppArray, ElementTypeOfEachHostType) {
    const char c[3] = {1, 0, 1};
    const unsigned char uc[3] = {1, 2, 3};
    EXPECT_EQ(b8, ql::array(3, c).type());
    EXPECT_EQ(u8, ql::array(3, uc).type());
    const ql::array def;
    EXPECT_EQ(f32, def.type());
    EXPECT_EQ((std::vector<dim_t>{0, 0, 0, 0}), extents(def.dims()));
    EXPECT_TRUE(def.isempty());
}

TEST(CppArray, ConstructionFailuresCarryTheirCodes) {
    const float f[4] = {1, 2, 3, 4};
    const auto badSource = thrown([&] { ql::array a(4, f, static_cast<ql_source>(2)); });
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, badSource.err());
    EXPECT_NE(std::string::npos,
              std::string(badSource.what())
                  .find("Can not create array from the requested source pointer"));

    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { ql::array a(4, 0, f); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE,
              thrown([] { ql::array a(3, static_cast<ql_dtype>(12)); }).err());

    const ql::array empty(4, 0, f32);
    EXPECT_TRUE(empty.isempty());
    EXPECT_EQ((std::vector<dim_t>{4, 0, 1, 1}), extents(empty.dims()));
}

TEST(CppArray, CopiesAndMovesOwnTheirHandles) {
    const std::vector<float> v = {1, 2, 3};
    ql::array *a = new ql::array(3, v.data());
    ql::array copy(*a);
    EXPECT_NE(a->get(), copy.get());
    delete a;
    EXPECT_EQ(v, values<float>(copy));

    const ql_array handle = copy.get();
    ql::array moved(std::move(copy));
    EXPECT_EQ(handle, moved.get());
    ql::array target;
    target = std::move(moved);
    EXPECT_EQ(handle, target.get());
    EXPECT_EQ(v, values<float>(target));

    // Assigning an array to itself, or to one sharing its data, keeps it.
    target = target;
    EXPECT_EQ(handle, target.get());
    ql::array sharer(target);
    target = sharer;
    EXPECT_NE(handle, target.get());
    EXPECT_EQ(v, values<float>(target));
}

// Move-assignment releases the target's old handle at once (a copy sharing
// its data sees the count drop) instead of handing it to the source. A
// moved-from array holds no handle: every query and operation refuses it
// with 201, and it can be assigned to and moved from again.
TEST(CppArray, MovedFromArraysHoldNoHandle) {
    const std::vector<float> v = {1, 2, 3};
    ql::array target(3, v.data());
    const ql::array keeper(target);
    int uses = 0;
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ref_count(&uses, keeper.get()));
    ASSERT_EQ(2, uses);
    ql::array source = ql::constant(7, 2);
    target = std::move(source);
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ref_count(&uses, keeper.get()));
    EXPECT_EQ(1, uses);
    EXPECT_EQ((std::vector<float>{7, 7}), values<float>(target));
    EXPECT_EQ(nullptr, source.get());

    const std::vector<std::pair<const char *, std::function<void(const ql::array &)>>> calls = {
        {"dims", [](const ql::array &a) { a.dims(); }},
        {"elements", [](const ql::array &a) { a.elements(); }},
        {"type", [](const ql::array &a) { a.type(); }},
        {"isempty", [](const ql::array &a) { a.isempty(); }},
        {"copy", [](const ql::array &a) { a.copy(); }},
        {"host", [](const ql::array &a) { delete[] a.host<float>(); }},
        {"operator+", [](const ql::array &a) { return a + 1; }},
        {"sum", [](const ql::array &a) { ql::sum<float>(a); }},
    };
    for (const auto &call : calls)
        EXPECT_EQ(QL_ERR_INVALID_ARRAY, thrown([&] { call.second(source); }).err()) << call.first;

    source = keeper;
    EXPECT_EQ(v, values<float>(source));
    ql::array built(std::move(source));
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, thrown([&] { source.elements(); }).err());
    source = std::move(built);
    EXPECT_EQ(v, values<float>(source));
    source = std::move(source);
    EXPECT_EQ(v, values<float>(source));
}

// Host memory that the class interface cannot get is refused as the function
// interface refuses it: a ql::exception with 101, not the allocator's
// exception. A lazy constant of 2^40 elements needs no memory until it is
// read; its host copy (4 TiB) is more than the host gives.
TEST(CppArray, HostCopiesBeyondHostMemoryThrowCode101) {
    const ql::array huge = ql::constant(1, dim_t(1) << 20, dim_t(1) << 20);
    ASSERT_EQ(dim_t(1) << 40, huge.elements());
    const ql::exception host = thrown([&] { delete[] huge.host<float>(); });
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, host.err());
    EXPECT_NE(std::string::npos, std::string(host.what()).find("Out of host memory"))
        << host.what();
    EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, thrown([&] { huge.scalar<float>(); }).err());
}

TEST(CppArray, AdoptsAndReplacesHandles) {
    const float v[2] = {5, 6};
    ql_array raw = nullptr;
    const dim_t dims[1] = {2};
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&raw, v, 1, dims, f32));
    ql::array a(raw);
    EXPECT_EQ(raw, a.get());

    ql_array other = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&other, v, 1, dims, f32));
    a.set(other);
    EXPECT_EQ(other, a.get());
}

TEST(CppArray, TransferTypeChecks) {
    const double d[9] = {4, 1, 2, 3, 4, 5, 6, 7, 8};
    const ql::array a(3, 3, d);
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { delete[] a.host<float>(); }).err());
    EXPECT_NE(std::string::npos, std::string(thrown([&] { a.scalar<float>(); }).what())
                                     .find("Requested type doesn't match with array"));
    EXPECT_EQ(4.0, a.scalar<double>());
    EXPECT_NE(nullptr, a.device<float>());  // not checked against the type
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([] { ql::array(0, f64).scalar<double>(); }).err());

    const char b[2] = {1, 0};
    const ql::array bools(2, b);
    delete[] bools.host<char>();
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { delete[] bools.host<unsigned char>(); }).err());

    // An unknown source writes nothing and reports nothing; too many bytes
    // are refused.
    ql::array target(2, d);
    const double two[2] = {-1, -2};
    target.write(two, sizeof(two), static_cast<ql_source>(2));
    EXPECT_EQ((std::vector<double>{4, 1}), values<double>(target));
    const double three[3] = {0, 0, 0};
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { target.write(three, sizeof(three)); }).err());
}

// The device pointer of a copy is the copy's alone: writing through it
// leaves the source unchanged.
TEST(CppArray, DevicePointerOfACopyIsPrivate) {
    const std::vector<int> v = {1, 2, 3, 4};
    const ql::array a(4, v.data());
    ql::array b(a);
    int *ptr = b.device<int>();
    ASSERT_NE(nullptr, ptr);
    const ql::array other = ql::array(4, std::vector<int>{9, 9, 9, 9}.data());
    ASSERT_EQ(QL_SUCCESS, ql_write_array(b.get(), other.device<int>(), 4 * sizeof(int), qlDevice));
    EXPECT_EQ(v, values<int>(a));
    EXPECT_EQ((std::vector<int>{9, 9, 9, 9}), values<int>(b));
    b.unlock();
    other.unlock();
}

TEST(CppArray, ScalarAssignmentKeepsShapeAndType) {
    ql::array a(2, 2, f64);
    a = 7;
    EXPECT_EQ(f64, a.type());
    EXPECT_EQ((std::vector<double>{7, 7, 7, 7}), values<double>(a));
    a = ql::ql_cdouble(2.5, 3);
    EXPECT_EQ((std::vector<double>{2.5, 2.5, 2.5, 2.5}), values<double>(a));
    ql::array empty(0, f32);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { empty = 1.0f; }).err());
}

TEST(CppArray, Queries) {
    struct Shape {
        dim_t d[4];
        unsigned numdims;
        bool empty, scalar, vector, row, column;
    };
    const Shape shapes[] = {
        {{1, 1, 1, 1}, 1, false, true, false, false, false},
        {{5, 1, 1, 1}, 1, false, false, true, false, true},
        {{1, 5, 1, 1}, 2, false, false, true, true, false},
        {{0, 1, 1, 1}, 0, true, false, true, false, false},
        {{5, 5, 1, 1}, 2, false, false, false, false, false},
        {{1, 1, 5, 1}, 3, false, false, true, false, false},
    };
    for (const Shape &s : shapes) {
        const ql::array a(s.d[0], s.d[1], s.d[2], s.d[3], f32);
        SCOPED_TRACE(::testing::Message()
                     << s.d[0] << "x" << s.d[1] << "x" << s.d[2] << "x" << s.d[3]);
        EXPECT_EQ(s.numdims, a.numdims());
        EXPECT_EQ(s.empty, a.isempty());
        EXPECT_EQ(s.scalar, a.isscalar());
        EXPECT_EQ(s.vector, a.isvector());
        EXPECT_EQ(s.row, a.isrow());
        EXPECT_EQ(s.column, a.iscolumn());
        EXPECT_EQ(s.d[1], a.dims(1));
    }

    struct Kind {
        ql_dtype type;
        size_t bytes;  // of a 3x3 array
        bool complex, dbl, single, realfloating, floating, integer, boolean;
    };
    const Kind kinds[] = {
        {f32, 36, false, false, true, true, true, false, false},
        {c32, 72, true, false, true, false, true, false, false},
        {f64, 72, false, true, false, true, true, false, false},
        {c64, 144, true, true, false, false, true, false, false},
        {b8, 9, false, false, false, false, false, false, true},
        {s32, 36, false, false, false, false, false, true, false},
        {u32, 36, false, false, false, false, false, true, false},
        {u8, 9, false, false, false, false, false, true, false},
        {s64, 72, false, false, false, false, false, true, false},
        {u64, 72, false, false, false, false, false, true, false},
        {s16, 18, false, false, false, false, false, true, false},
        {u16, 18, false, false, false, false, false, true, false},
    };
    for (const Kind &k : kinds) {
        const ql::array a(3, 3, k.type);
        SCOPED_TRACE(::testing::Message() << "type " << k.type);
        EXPECT_EQ(k.type, a.type());
        EXPECT_EQ(k.bytes, a.bytes());
        EXPECT_EQ(9, a.elements());
        EXPECT_EQ(k.complex, a.iscomplex());
        EXPECT_EQ(!k.complex, a.isreal());
        EXPECT_EQ(!k.complex, a(ql::span, 1).isreal());
        EXPECT_EQ(k.dbl, a.isdouble());
        EXPECT_EQ(k.single, a.issingle());
        EXPECT_EQ(k.realfloating, a.isrealfloating());
        EXPECT_EQ(k.floating, a.isfloating());
        EXPECT_EQ(k.integer, a.isinteger());
        EXPECT_EQ(k.boolean, a.isbool());
    }
}

TEST(CppArray, ConversionsCopiesAndLocks) {
    const std::vector<int> v = {1, -2, 3};
    ql::array a(3, v.data());
    const ql::array d = a.as(f64);
    EXPECT_EQ(f64, d.type());
    EXPECT_EQ(s32, a.type());
    EXPECT_EQ((std::vector<double>{1, -2, 3}), values<double>(d));
    EXPECT_NE(a.get(), a.as(s32).get());

    const ql::array c = a.copy();
    a += 10;
    EXPECT_EQ(v, values<int>(c));
    EXPECT_EQ((std::vector<int>{11, 8, 13}), values<int>(a));

    a.eval();
    a.lock();
    a.unlock();
}

TEST(CppArray, EvalFreeFunctions) {
    // The one-array form hands back the array itself, so it can stand in an
    // expression; the others evaluate pending expressions in place.
    ql::array a = ql::constant(1, 3, f32) + 1;
    ql::array b = a * 2;
    ql::array c = b - a;
    EXPECT_EQ(&a, &ql::eval(a));
    ql::eval(b, c);
    ql::eval(a, b, c);
    EXPECT_EQ((std::vector<float>{3, 3, 3}), values<float>(ql::eval(a) + 1));
    EXPECT_EQ((std::vector<float>{4, 4, 4}), values<float>(b));
    EXPECT_EQ((std::vector<float>{2, 2, 2}), values<float>(c));
}

}  // namespace

// What array.hpp says of copies and of the in-place calls: a copy shares the
// buffer, so write() into an evaluated array that owns its buffer changes
// every copy and what pending expressions over it read; an in-place call on
// an array made from an indexed region writes into the region's parent.
TEST(CppArray, CopiesAndViewsShareTheBufferTheyAreWrittenIn) {
    const float start[4] = {1, 2, 3, 4}, fresh[4] = {10, 20, 30, 40};
    {
        ql::array a(4, start);
        a.eval();
        ql::array b = a;
        const ql::array pending = a + 1;
        b.write(fresh, sizeof(fresh));
        EXPECT_EQ((std::vector<float>{10, 20, 30, 40}), values<float>(a));
        EXPECT_EQ((std::vector<float>{11, 21, 31, 41}), values<float>(pending));
        // A copy() keeps the values it had.
        ql::array c = a.copy();
        a.write(start, sizeof(start));
        EXPECT_EQ((std::vector<float>{10, 20, 30, 40}), values<float>(c));
    }
    const float square[4] = {1, 2, 3, 4};  // column-major [1 3; 2 4]
    const struct {
        const char *name;
        std::function<void(ql::array &)> inPlace;
        std::vector<float> parent;  // the 2 x 4 parent after the call
    } calls[] = {
        {"transposeInPlace",
         [](ql::array &v) { ql::transposeInPlace(v); },
         {1, 3, 2, 4, 0, 0, 0, 0}},
        {"replace", [](ql::array &v) { ql::replace(v, v > 2, 9.0); }, {9, 9, 3, 4, 0, 0, 0, 0}},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        const float zeros[8] = {};
        ql::array parent(2, 4, zeros);
        parent(ql::span, ql::seq(0, 1)) = ql::array(2, 2, square);
        ql::array view = parent(ql::span, ql::seq(0, 1));
        c.inPlace(view);
        EXPECT_EQ(c.parent, values<float>(parent));
    }
}
