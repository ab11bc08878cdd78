// The free functions reach their entry points: each element-wise function
// gives what its function-interface entry gives for the same operands, the
// scalar forms take the array operand's type, and the device, backend and
// memory functions answer as the function interface does.
#include "cpp_test_util.hpp"

#include <cstring>

using cpptest::thrown;
using cpptest::values;

namespace {

// Compares each wrapper with the entry it should reach by running both on the same operands and
// matching type, extents and raw bytes. The tables of cases are generated from the QL_FOR_ macro
// lists, so a function added to a list is tested without further code here. The remaining tests
// check fixed results: how a scalar operand is converted, which errors come back, and what the
// device, memory and strided-array functions answer. Settings and memory changed on the way are
// put back or released by the test that changed them.
std::vector<unsigned char> bytesOf(const ql::array &a) {
    std::vector<unsigned char> out(a.bytes());
    a.host(out.data());
    return out;
}

// got against the entry's answer, computed first.
template <typename F>
void expectSame(const ql::array &got, F &&entry) {
    ql_array expected = nullptr;
    ASSERT_EQ(QL_SUCCESS, entry(&expected));
    // The wrapper takes over the raw handle, so it is not released by hand.
    const ql::array want(expected);
    // Type and extents come first because the bytes alone cannot tell a 2x2 array from a 4x1 one.
    // Comparing bytes also lets a NaN match an identical NaN, which comparing floats would not.
    ASSERT_EQ(want.type(), got.type());
    ASSERT_EQ(cpptest::extents(want.dims()), cpptest::extents(got.dims()));
    EXPECT_EQ(bytesOf(want), bytesOf(got));
}

typedef ql_err (*UnaryEntry)(ql_array *, const ql_array);
struct UnaryCase {
    const char *name;
    ql::array (*fn)(const ql::array &);
    UnaryEntry entry;
};
// Each list item expands to one initializer with its trailing comma; #NAME supplies the text that
// SCOPED_TRACE shows on a failure.
#define QL_TEST_UNARY_CASE(NAME, ENTRY) {#NAME, &ql::NAME, ENTRY},
const UnaryCase unaryCases[] = {QL_FOR_UNARY_FUNCTIONS(QL_TEST_UNARY_CASE)};
#undef QL_TEST_UNARY_CASE

TEST(CppFunctions, UnaryFunctionsReachTheirEntries) {
    const ql::array in = cpptest::floats({0.25f, 0.5f, 0.75f, 0.125f}, 2, 2);
    for (const UnaryCase &c : unaryCases) {
        SCOPED_TRACE(c.name);
        expectSame(c.fn(in), [&](ql_array *out) { return c.entry(out, in.get()); });
    }
}

typedef ql_err (*BinaryEntry)(ql_array *, const ql_array, const ql_array, const bool);
struct BinaryCase {
    const char *name;
    ql::array (*both)(const ql::array &, const ql::array &);
    ql::array (*right)(const ql::array &, const double);
    ql::array (*left)(const double, const ql::array &);
    BinaryEntry entry;
};
// The three overloads share one name, so &ql::NAME alone is ambiguous; each cast selects the
// signature of the field it fills.
#define QL_TEST_BINARY_CASE(NAME, ENTRY)                                                 \
    {#NAME, static_cast<ql::array (*)(const ql::array &, const ql::array &)>(&ql::NAME), \
     static_cast<ql::array (*)(const ql::array &, const double)>(&ql::NAME),             \
     static_cast<ql::array (*)(const double, const ql::array &)>(&ql::NAME), ENTRY},
const BinaryCase binaryCases[] = {QL_FOR_BINARY_FUNCTIONS(QL_TEST_BINARY_CASE)};
#undef QL_TEST_BINARY_CASE

// Operands keep their order, and a double becomes a constant of the array's
// own type and extents.
TEST(CppFunctions, BinaryFunctionsReachTheirEntries) {
    const ql::array l = cpptest::floats({3, 0.5f, 2, 9}, 2, 2);
    const ql::array r = cpptest::floats({2, 4, 0.5f, 3}, 2, 2);
    const ql::array two = ql::constant(2.0, l.dims(), f32);
    for (const BinaryCase &c : binaryCases) {
        SCOPED_TRACE(c.name);
        expectSame(c.both(l, r),
                   [&](ql_array *out) { return c.entry(out, l.get(), r.get(), false); });
        expectSame(c.right(l, 2.0),
                   [&](ql_array *out) { return c.entry(out, l.get(), two.get(), false); });
        // The constant goes first here. For the element 3, a power would give 2^3 = 8 in this
        // order and 3^2 = 9 in the other, so swapped operands show up.
        expectSame(c.left(2.0, l),
                   [&](ql_array *out) { return c.entry(out, two.get(), l.get(), false); });
    }
}

TEST(CppFunctions, ScalarFormsTakeTheArrayType) {
    const ql::array s = cpptest::ints({2, 3}, 2);
    const ql::array p = ql::pow(s, 0.5);  // the exponent truncates to an s32 0
    EXPECT_EQ(s32, p.type());
    EXPECT_EQ((std::vector<int>{1, 1}), values<int>(p));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, thrown([] { return ql::pow(ql::array(2, c32), 2.0); }).err());
    // The scalar 1.0 becomes an s32 constant like its partner, and atan2 refuses that integer pair
    // instead of promoting it to floating point.
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, thrown([&] { return ql::atan2(s, 1.0); }).err());
    EXPECT_EQ(c64, ql::complex(ql::array(2, f64), 0.0).type());
    EXPECT_EQ(c32, ql::max(ql::array(2, c32), 1.0).type());
    // The scalar on the left is the degree of the root: the square roots of 4 and 9 are 2 and 3.
    const ql::array roots = ql::root(2.0, cpptest::floats({4, 9}, 2));
    EXPECT_EQ((std::vector<float>{2, 3}), values<float>(roots));
    // The single column is not repeated over the four columns of the other operand; differing
    // extents are an error.
    EXPECT_EQ(QL_ERR_INVALID_SIZE,
              thrown([] { return ql::hypot(ql::array(3, 1, f32), ql::array(3, 4, f32)); }).err());
}

TEST(CppFunctions, DeviceAndBackend) {
    ql_backend backend = QL_BACKEND_DEFAULT;
    ASSERT_EQ(QL_SUCCESS, ql_get_active_backend(&backend));
    EXPECT_EQ(backend, ql::getActiveBackend());
    // The available set equals the active backend's own value and the count is 1, so no second
    // backend may be reported.
    EXPECT_EQ(static_cast<int>(backend), ql::getAvailableBackends());
    EXPECT_EQ(1u, ql::getBackendCount());
    ql::setBackend(backend);
    // Picks a backend that differs from the active one: OpenCL if CUDA is active, otherwise CUDA.
    const ql_backend other = backend == QL_BACKEND_CUDA ? QL_BACKEND_OPENCL : QL_BACKEND_CUDA;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::setBackend(other); }).err());

    const ql::array a(2, f32);
    EXPECT_EQ(backend, ql::getBackendId(a));
    EXPECT_EQ(ql::getDevice(), ql::getDeviceId(a));
    EXPECT_EQ(ql::getDevice(), ql::deviceget());
    EXPECT_GE(ql::getDeviceCount(), 1);
    EXPECT_EQ(ql::getDeviceCount(), ql::devicecount());
    EXPECT_TRUE(ql::isDoubleAvailable(ql::getDevice()));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([] { ql::setDevice(-1); }).err());
    ql::sync();

    const char *text = ql::infoString();
    EXPECT_GT(std::strlen(text), 0u);
    ql::freeHost(text);
    // deviceInfo gets bare pointers and no lengths, so the caller must provide enough room for
    // each text.
    char name[64], platform[10], toolkit[64], compute[10];
    ql::deviceInfo(name, platform, toolkit, compute);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST(CppFunctions, MemoryFunctions) {
    ql::deviceGC();
    size_t before = 0;
    // Only the third output, the locked bytes, is wanted; null is accepted for the others. This
    // baseline must be read before the loop allocates.
    ql::deviceMemInfo(nullptr, nullptr, &before, nullptr);
    struct Case {
        ql_dtype type;
        size_t bytes;  // of 256 elements
    };
    for (const Case c : {Case{c64, 4096}, Case{b8, 256}, Case{s16, 512}, Case{f64, 2048}}) {
        void *ptr = ql::alloc(256, c.type);
        size_t locked = 0;
        ql::deviceMemInfo(nullptr, nullptr, &locked, nullptr);
        // A lower bound, so an allocator that rounds up still passes. 256 elements of c64 at 16
        // bytes each need 4096.
        EXPECT_GE(locked - before, c.bytes) << "type " << c.type;
        ql::free(ptr);
    }
    EXPECT_EQ(nullptr, ql::alloc(0, f32));

    int *host = ql::allocHost<int>(4);
    host[3] = 7;
    ql::freeHost(host);
    float *pin = ql::pinned<float>(8);
    pin[7] = 1;
    ql::freePinned(pin);

    // The step size outlives this test, so the old value is kept and put back for whatever runs
    // next.
    const size_t step = ql::getMemStepSize();
    ql::setMemStepSize(step * 2);
    EXPECT_EQ(step * 2, ql::getMemStepSize());
    ql::setMemStepSize(step);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([] { ql::printMemInfo(std::string(300, 'x').c_str()); }).err());
}

TEST(CppFunctions, Internals) {
    const float data[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Element (i, j) is read from data[1 + i + 4 * j]: column 0 gives 1 and 2, column 1 gives 5
    // and 6, column 2 gives 9 and 10.
    const ql::array a =
        ql::createStridedArray(data, 1, ql::dim4(2, 3, 1, 1), ql::dim4(1, 4, 1, 1), f32, qlHost);
    EXPECT_EQ((std::vector<float>{1, 2, 5, 6, 9, 10}), values<float>(a));
    EXPECT_EQ(1, ql::getOffset(a));
    // The strides given for the two unused dimensions were 1 but come back as 12, the column
    // stride 4 times the 3 columns.
    EXPECT_EQ((std::vector<dim_t>{1, 4, 12, 12}), cpptest::extents(ql::getStrides(a)));
    // Columns of 2 elements lie 4 apart, so the data has gaps.
    EXPECT_FALSE(ql::isLinear(a));
    EXPECT_TRUE(ql::isOwner(a));
    EXPECT_NE(nullptr, ql::getRawPtr(a));
    // The furthest element would be data[2 * 1 + 4 * 2] = data[10], still inside the 12 values, so
    // it is the first stride of 2 that is refused and not the reach.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] {
                                           return ql::createStridedArray(
                                               data, 0, ql::dim4(2, 3, 1, 1), ql::dim4(2, 4, 1, 1),
                                               f32, qlHost);
                                       }).err());
    const ql::array sample = ql::exampleFunction(a, QL_SOMEENUM_ALL);
    EXPECT_EQ(values<float>(a), values<float>(sample));
}

}  // namespace
