// Composed element-wise functions release their intermediate handles
// without a device switch, so a runtime call that fails while they do cannot
// leave a temporary alive or turn a computed result into a failure.
#if __has_include(<cudahost/control.hpp>)

#include "api/api_test_util.hpp"

#include <cudahost/control.hpp>

#include <ql/arith.h>
#include <ql/device.h>

#include <functional>
#include <string>
#include <vector>

using namespace apitest;

namespace {

struct Composed {
    const char *name;
    ql_dtype type;
    std::function<ql_err(ql_array *, ql_array)> call;
};

std::ostream &operator<<(std::ostream &os, const Composed &c) { return os << c.name; }

const Composed kComposed[] = {
    {"Pow2", f32, ql_pow2},          {"Not", s32, ql_not},
    {"Factorial", u8, ql_factorial}, {"FactorialOfFloats", f32, ql_factorial},
    {"ArgOfIntegers", s16, ql_arg},  {"ArgOfComplex", c32, ql_arg},
    {"Cplx", f64, ql_cplx},
};

// The bytes of an array's elements, whatever its type.
std::vector<unsigned char> bytesOf(ql_array arr) {
    static const size_t kSize[] = {4, 8, 8, 16, 1, 4, 4, 1, 8, 8, 2, 2};
    ql_dtype type = f32;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, arr));
    std::vector<unsigned char> out(static_cast<size_t>(elementsOf(arr)) * kSize[type]);
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(out.data(), arr));
    return out;
}

Handle operand(ql_dtype type) {
    const std::vector<double> values = {0, 1, 2, 3, 4, 5, 6, 0};
    const dim_t n = static_cast<dim_t>(values.size());
    Handle f64s, out;
    EXPECT_EQ(QL_SUCCESS, ql_create_array(f64s.out(), values.data(), 1, &n, f64));
    EXPECT_EQ(QL_SUCCESS, ql_cast(out.out(), f64s, type));
    EXPECT_EQ(QL_SUCCESS, ql_eval(out));
    return out;
}

class ComposedRelease : public ::testing::TestWithParam<Composed> {
  protected:
    void TearDown() override { cudahost::clearFaults(); }
};

}  // namespace

TEST_P(ComposedRelease, AFailingRuntimeCallLosesNeitherTemporaryNorResult) {
    const Composed &c = GetParam();
    Handle in = operand(c.type);
    Handle expected;
    ASSERT_EQ(QL_SUCCESS, c.call(expected.out(), in));
    const std::vector<unsigned char> want = bytesOf(expected);
    expected.reset();
    // The operand's own buffer leaf, made on its first use in an expression,
    // is one holder of its buffer besides the operand.
    const int holders = refCount(in);

    // The next runtime call fails: a device switch for a temporary's release
    // would be it.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidValue);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, c.call(out.out(), in)) << lastError();
    cudahost::clearFaults();
    EXPECT_EQ(want, bytesOf(out));
    out.reset();
    // Every temporary that read the operand is gone with the result.
    EXPECT_EQ(holders, refCount(in));
}

INSTANTIATE_TEST_SUITE_P(Functions, ComposedRelease, ::testing::ValuesIn(kComposed),
                         [](const auto &info) { return std::string(info.param.name); });

#endif
