// Requests for more device memory than the device can give in one buffer:
// each is refused as out of memory with a readable text, holds nothing
// afterwards, and the library goes on working. Some of them come from small
// inputs: the sum along the empty dimension of a 0 x 2^40 array is 2^40
// zeros.
#include "api_test_util.hpp"

#include <functional>
#include <string>
#include <vector>

using namespace apitest;

namespace {

constexpr dim_t kHuge = dim_t(1) << 40;

struct OversizeCase {
    const char *name;
    std::function<ql_err(Handle &)> call;
    // The bytes the refusal names, 0 when no buffer size can be asked for.
    unsigned long long bytes;
};

// A direct allocation of 2^62 bytes, which must leave the pointer null.
std::function<ql_err(Handle &)> allocation(ql_err (*alloc)(void **, dim_t)) {
    return [alloc](Handle &) {
        void *ptr = nullptr;
        const ql_err code = alloc(&ptr, dim_t(1) << 62);
        EXPECT_EQ(nullptr, ptr);
        return code;
    };
}

// The sum along dim of an empty array of the given extents: one zero per
// line, which can be far more elements than the input has.
ql_err sumAlongEmpty(Handle &out, std::vector<dim_t> dims, ql_dtype type, int dim) {
    Handle empty;
    EXPECT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 4, dims.data(), type));
    return ql_sum(out.out(), empty, dim);
}

}  // namespace

TEST(Memory, RequestsLargerThanTheDeviceAreRefusedAsOutOfMemory) {
    const OversizeCase cases[] = {
        {"device allocation of 2^62 bytes", allocation(ql_alloc_device), 1ull << 62},
        {"pinned allocation of 2^62 bytes", allocation(ql_alloc_pinned), 1ull << 62},
        {"array of 2^40 floats",
         [](Handle &out) { return ql_create_handle(out.out(), 1, &kHuge, f32); }, 1ull << 42},
        {"constant of 2^40 doubles, evaluated",
         [](Handle &out) {
             const ql_err code = ql_constant(out.out(), 1.0, 1, &kHuge, f64);
             return code == QL_SUCCESS ? ql_eval(out) : code;
         },
         1ull << 43},
        {"sum of a 0 x 2^40 array along its empty dimension",
         [](Handle &out) {
             return sumAlongEmpty(out, {0, kHuge, 1, 1}, f32, 0);
         },
         1ull << 42},
        // 2^62 elements of 16 bytes: the byte count does not fit 64 bits.
        {"sum of 2^31 x 0 x 2^31 complex doubles along the empty dimension",
         [](Handle &out) {
             return sumAlongEmpty(out, {dim_t(1) << 31, 0, dim_t(1) << 31, 1}, c64, 1);
         },
         0},
    };
    ASSERT_EQ(QL_SUCCESS, ql_device_gc());
    const qltest::Usage before = qltest::usage();
    for (const OversizeCase &c : cases) {
        Handle out;
        EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, c.call(out)) << c.name;
        const std::string text = lastError();
        EXPECT_FALSE(text.empty()) << c.name;
        // The size asked for, in bytes.
        if (c.bytes != 0) {
            EXPECT_NE(std::string::npos,
                      text.find("buffer of " + std::to_string(c.bytes) + " bytes"))
                << c.name << ": " << text;
        }
        out.reset();
        ASSERT_EQ(QL_SUCCESS, ql_device_gc());
        EXPECT_EQ(before, qltest::usage()) << c.name << ": nothing is held after the refusal";
    }

    // The library goes on: the same sum of a small empty array is computed.
    Handle empty, sum;
    const dim_t dims[2] = {0, 3};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_sum(sum.out(), empty, 0));
    EXPECT_EQ(std::vector<float>(3, 0.0f), readBack<float>(sum));
}

// Extents after an empty one are not bound by an element count: the sum
// along the empty dimension of 2^40 x 0 x 1 x 2^31 would have 2^71 elements.
TEST(Memory, ResultWhoseElementCountOverflowsIsRefused) {
    Handle out;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, sumAlongEmpty(out, {kHuge, 0, 1, dim_t(1) << 31}, f32, 1));
    EXPECT_NE(std::string::npos, lastError().find("too large"));
    EXPECT_EQ(nullptr, out.get());
}
