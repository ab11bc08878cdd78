// Lazy evaluation of element-wise chains, conversions by ql_cast, and the
// behaviours both libraries share where the devices' own instructions would
// differ: shifts by the width or more and out-of-range float-to-integer
// conversions.
#include "elementwise_util.hpp"

#include <cstdlib>

namespace ewtest {
namespace {

// b = sin(a) * a + sqrt(a) - a * a stays one pending tree until it is read,
// and then runs as one fused kernel.
TEST(ElementwiseLazy, ChainIsOneKernelUntilRead) {
    std::vector<double> a(64);
    for (size_t i = 0; i < a.size(); i++) a[i] = 0.25 * double(i) + 1.0 / 3.0;
    Handle x = upload(a), s, sa, r, sum, sq, b;
    ASSERT_EQ(QL_SUCCESS, ql_sin(s.out(), x.get()));
    ASSERT_EQ(QL_SUCCESS, ql_mul(sa.out(), s.get(), x.get(), false));
    ASSERT_EQ(QL_SUCCESS, ql_sqrt(r.out(), x.get()));
    ASSERT_EQ(QL_SUCCESS, ql_add(sum.out(), sa.get(), r.get(), false));
    ASSERT_EQ(QL_SUCCESS, ql_mul(sq.out(), x.get(), x.get(), false));
    ASSERT_EQ(QL_SUCCESS, ql_sub(b.out(), sum.get(), sq.get(), false));
    for (ql_array h : {s.get(), sa.get(), r.get(), sum.get(), sq.get(), b.get()})
        EXPECT_TRUE(isPending(h));
    // The intermediate handles may go: the tree keeps what it needs.
    s = Handle(), sa = Handle(), r = Handle(), sum = Handle(), sq = Handle();
    const size_t before = jitKernelCount();
    const std::vector<double> got = download<double>(b.get());
    EXPECT_EQ(before + 1, jitKernelCount());
    EXPECT_FALSE(isPending(b.get()));
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_NEAR(std::sin(a[i]) * a[i] + std::sqrt(a[i]) - a[i] * a[i], got[i], 1e-12) << i;
    // Reading again launches nothing.
    const size_t after = jitKernelCount();
    download<double>(b.get());
    EXPECT_EQ(after, jitKernelCount());
}

// A chain over one evaluated array grows by one node a step; the step whose
// tree passes the JIT length limit (20) is evaluated at once.
TEST(ElementwiseLazy, LongChainIsEvaluatedAtTheLengthLimit) {
    if (std::getenv("QL_CUDA_MAX_JIT_LEN") || std::getenv("QL_OPENCL_MAX_JIT_LEN"))
        GTEST_SKIP() << "a JIT length limit is set in the environment";
    Handle x = upload<float>({0.5f, -1.0f});
    std::vector<Handle> chain;
    ql_array last = x.get();
    for (int k = 1; k <= 21; k++) {
        Handle next;
        ASSERT_EQ(QL_SUCCESS, ql_tanh(next.out(), last));
        last = next.get();
        chain.push_back(std::move(next));
    }
    EXPECT_TRUE(isPending(chain[18].get())) << "19 steps, 20 nodes";
    EXPECT_FALSE(isPending(chain[19].get())) << "20 steps, 21 nodes";
    EXPECT_TRUE(isPending(chain[20].get())) << "a new tree over the evaluated one";
    std::vector<float> expected = {0.5f, -1.0f};
    for (int k = 0; k < 21; k++)
        for (float &v : expected) v = std::tanh(v);
    const std::vector<float> got = download<float>(chain[20].get());
    EXPECT_NEAR(expected[0], got[0], 1e-5);
    EXPECT_NEAR(expected[1], got[1], 1e-5);
}

TEST(ElementwiseCast, ConvertsLazily) {
    Handle f = upload<float>({2.7f, -2.7f, 0.25f, -0.0f}), same, toInt, toBool, toC;
    ASSERT_EQ(QL_SUCCESS, ql_cast(same.out(), f.get(), f32));
    EXPECT_FALSE(isPending(same.get()));
    const size_t before = jitKernelCount();
    ASSERT_EQ(QL_SUCCESS, ql_cast(toInt.out(), f.get(), s32));
    ASSERT_EQ(QL_SUCCESS, ql_cast(toBool.out(), f.get(), b8));
    ASSERT_EQ(QL_SUCCESS, ql_cast(toC.out(), f.get(), c64));
    EXPECT_TRUE(isPending(toInt.get()));
    EXPECT_EQ(before, jitKernelCount());
    Batch batch;
    batch.expect<float>("cast to the same type", std::move(same), {2.7f, -2.7f, 0.25f, -0.0f});
    batch.expect<int>("cast f32 to s32", std::move(toInt), {2, -2, 0, 0});
    batch.expect<char>("cast f32 to b8", std::move(toBool), {1, 1, 1, 0});
    batch.expect<cdouble>("cast f32 to c64", std::move(toC),
                          {{2.7f, 0}, {-2.7f, 0}, {0.25, 0}, {0, 0}});
    Handle c = upload<char>({-1, 1}), cu;
    ASSERT_EQ(QL_SUCCESS, ql_cast(cu.out(), c.get(), u16));
    batch.expect<unsigned short>("cast b8 to u16", std::move(cu), {65535, 1});
    Handle big = upload<long long>({4294967297LL, -1}), bi, bu;
    ASSERT_EQ(QL_SUCCESS, ql_cast(bi.out(), big.get(), s32));
    ASSERT_EQ(QL_SUCCESS, ql_cast(bu.out(), big.get(), u64));
    batch.expect<int>("cast s64 to s32", std::move(bi), {1, -1});
    batch.expect<unsigned long long>("cast s64 to u64", std::move(bu), {4294967297ULL, ~0ULL});
    Handle z = upload<cdouble>({{0.1, 0.2}}), zc;
    ASSERT_EQ(QL_SUCCESS, ql_cast(zc.out(), z.get(), c32));
    batch.expect<cfloat>("cast c64 to c32", std::move(zc), {{0.1f, 0.2f}});
    batch.run();
}

// A complex array is refused at once, not when a later call reads it.
TEST(ElementwiseCast, ComplexToRealIsRefusedAtOnce) {
    Handle z = upload<cfloat>({{1, 2}});
    for (ql_dtype to : {f32, f64, b8, s32, u64}) {
        ql_array out = nullptr;
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_cast(&out, z.get(), to)) << typeName(to);
        EXPECT_EQ(nullptr, out);
    }
}

// Shift counts below 0 or of at least the width give 0, or -1 for a right
// shift of a negative signed value, on every integer type.
TEST(ElementwiseFaults, ShiftsByTheWidthOrMore) {
    Batch batch;
    forTypes<EWTEST_INTEGER_TYPES>([&](auto tag) {
        using T = decltype(tag);
        const int width = 8 * int(sizeof(T));
        const std::vector<T> v = {T(1), T(-1), T(5), T(-1)};
        const std::vector<T> n = {T(width), T(width), T(width + 3), T(-1)};
        Handle hv = upload(v), hn = upload(n), left, right;
        ASSERT_EQ(QL_SUCCESS, ql_bitshiftl(left.out(), hv.get(), hn.get(), false));
        ASSERT_EQ(QL_SUCCESS, ql_bitshiftr(right.out(), hv.get(), hn.get(), false));
        const T fill = std::is_signed<T>::value ? T(-1) : T(0);
        // For unsigned types the count -1 is the largest value.
        batch.expect<T>(label<T>("bitshiftl by the width"), std::move(left), {0, 0, 0, 0});
        batch.expect<T>(label<T>("bitshiftr by the width"), std::move(right), {0, fill, 0, fill});
    });
    batch.run();
}

// Conversions from a floating type to an integer type truncate toward zero
// and saturate at the range of the target, or of 32 bits for 8- and 16-bit
// targets, which keep the low bits; NaN gives 0.
TEST(ElementwiseFaults, OutOfRangeFloatToIntegerConversions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Batch batch;
    const auto convert = [&](const std::vector<float> &in, ql_dtype to) {
        Handle h = upload(in), out;
        EXPECT_EQ(QL_SUCCESS, ql_cast(out.out(), h.get(), to));
        return out;
    };
    const std::vector<float> in = {3e9f, -3e9f, nan, inf, -inf, 2.7f};
    batch.expect<int>("f32 to s32", convert(in, s32),
                      {2147483647, -2147483647 - 1, 0, 2147483647, -2147483647 - 1, 2});
    batch.expect<unsigned>("f32 to u32", convert({5e9f, -1, nan, inf, -inf, 2.7f}, u32),
                           {4294967295u, 0, 0, 4294967295u, 0, 2});
    batch.expect<long long>("f32 to s64", convert({1e19f, -1e19f, nan}, s64),
                            {9223372036854775807LL, -9223372036854775807LL - 1, 0});
    batch.expect<unsigned long long>("f32 to u64", convert({2e19f, -1, nan}, u64),
                                     {18446744073709551615ULL, 0, 0});
    batch.expect<unsigned char>("f32 to u8", convert({300.5f, -5, 255.9f, nan}, u8),
                                {44, 0, 255, 0});
    batch.expect<short>("f32 to s16", convert({40000, -40000, 3e9f, nan}, s16),
                        {-25536, 25536, -1, 0});
    batch.expect<unsigned short>("f32 to u16", convert({70000, -1, 5e9f, nan}, u16),
                                 {4464, 0, 65535, 0});
    Handle d = upload<double>({1e300, -1e300, 4294967296.5}), ds;
    ASSERT_EQ(QL_SUCCESS, ql_cast(ds.out(), d.get(), s32));
    batch.expect<int>("f64 to s32", std::move(ds), {2147483647, -2147483647 - 1, 2147483647});
    batch.run();
}

}  // namespace
}  // namespace ewtest
