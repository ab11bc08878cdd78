// Values of the device function libraries, computed by fused kernels on the
// stand-in and compared with host references.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "device_fixture.hpp"
#include "jit_test_util.hpp"

#include <jit/jit.hpp>
#include <types.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <type_traits>
#include <vector>

namespace {

using namespace jittest;
using cuda::cdouble;
using cuda::cfloat;
using cuda::intl;
using cuda::uchar;
using cuda::uint;
using cuda::uintl;
using cuda::ushort;

// Every callee gets its own operation id, so each one is its own kernel.
int opIdOf(const std::string &op) {
    // The map lives for the whole process, so a callee keeps its id across tests. The key is the
    // mangled name, which includes the operand types: ___add on float and ___add on int get
    // different ids.
    static std::map<std::string, int> ids;
    auto it = ids.find(op);
    if (it != ids.end()) return it->second;
    // The id is taken before the insertion below, so the size is still the number of earlier
    // callees: the first gets 1000, the second 1001. Starting at 1000 stays clear of small ids
    // such as 0 or 46 used by hand-built trees.
    const int id = 1000 + static_cast<int>(ids.size());
    ids[op] = id;
    return id;
}

// Evaluates the tree into n contiguous elements and returns them as a host vector. R must be the
// type the root produces, because the output buffer and the kernel's store both depend on it.
template <typename R>
std::vector<R> run(NodeHandle root, size_t n) {
    DeviceVector<R> out(n);
    const dim_t dims[4] = {dim_t(n), 1, 1, 1};
    // Dense strides for a one-dimensional output: dimensions 1 to 3 have extent 1, so each of
    // their strides is simply n.
    const dim_t strides[4] = {1, dim_t(n), dim_t(n), dim_t(n)};
    cuda::Param<R> o(out.data(), dims, strides);
    cuda::evalNodes(o, root.get());
    // The launch may still be queued when evalNodes returns. Waiting here makes the results
    // readable and also lets the callers release their input buffers as soon as run returns.
    cudaDeviceSynchronize();
    return std::vector<R>(out.begin(), out.end());
}

// op(a[i]) with the callee named by full (with its "@").
template <typename R, typename A>
std::vector<R> apply1(const std::string &full, const std::vector<A> &host) {
    // The node keeps only a pointer into this vector, so it has to outlive the evaluation; run
    // synchronizes before it returns.
    DeviceVector<A> a(host.begin(), host.end());
    NodeHandle node(new cuda::JIT::UnaryNode(cuda::irTypeName<R>(), cuda::typeLetter<R>(true), full,
                                             buffer(a.data(), dim_t(a.size())), opIdOf(full)));
    return run<R>(node, a.size());
}

// The second operand may have its own type, as in a complex base raised to a float exponent. The
// output length comes from the first operand, so both vectors should be equally long.
template <typename R, typename A, typename B = A>
std::vector<R> apply2(const std::string &full, const std::vector<A> &hostA,
                      const std::vector<B> &hostB) {
    DeviceVector<A> a(hostA.begin(), hostA.end());
    DeviceVector<B> b(hostB.begin(), hostB.end());
    NodeHandle node(new cuda::JIT::BinaryNode(cuda::irTypeName<R>(), cuda::typeLetter<R>(true),
                                              full, buffer(a.data(), dim_t(a.size())),
                                              buffer(b.data(), dim_t(b.size())), opIdOf(full)));
    return run<R>(node, a.size());
}

// The callee's name is formed from the operand type A alone, as in _Z6___mkS6float2. R is not part
// of it, so the caller must name the type the library function really returns.
template <typename R, typename A>
std::vector<R> unaryOp(const char *op, const std::vector<A> &a) {
    return apply1<R, A>(cuda::unaryFuncName<A>(op), a);
}
// Both operands share type A; mixed operand types go through apply2 with a name spelled out in
// full.
template <typename R, typename A>
std::vector<R> binaryOp(const char *op, const std::vector<A> &a, const std::vector<A> &b) {
    return apply2<R, A>(cuda::binaryFuncName<A>(op), a, b);
}

class JitLibrary : public devtest::SimulatedMachine {};

// The edge cases that pin down each library's rules.
TEST_F(JitLibrary, EdgeCases) {
    // 200 + 100 = 300 wraps to 300 - 256 = 44.
    EXPECT_EQ((binaryOp<uchar, uchar>("___add", {200}, {100})[0]), 44);
    EXPECT_EQ((binaryOp<char, char>("___add", {1}, {1})[0]), 2);
    // Integer division truncates toward zero: -7 / 2 is -3, which leaves -1 for both ___mod and
    // ___rem.
    EXPECT_EQ((binaryOp<int, int>("___div", {-7}, {2})[0]), -3);
    EXPECT_EQ((binaryOp<int, int>("___mod", {-7}, {2})[0]), -1);
    EXPECT_EQ((binaryOp<int, int>("___rem", {-7}, {2})[0]), -1);
    // The two differ for floating types. ___mod truncates the quotient 2.75 to 2, giving 5.5 - 4 =
    // 1.5, while ___rem rounds it to 3, giving 5.5 - 6 = -0.5.
    EXPECT_EQ((binaryOp<float, float>("___mod", {5.5f}, {2.0f})[0]), 1.5f);
    EXPECT_EQ((binaryOp<float, float>("___rem", {5.5f}, {2.0f})[0]), -0.5f);
    // Complex numbers are ordered by magnitude: |3 + 4i| = 5 is less than 6.
    EXPECT_EQ((binaryOp<char, cfloat>("___lt", {{3, 4}}, {{6, 0}})[0]), 1);
    EXPECT_EQ((binaryOp<char, cdouble>("___eq", {{1, 2}}, {{1, 2}})[0]), 1);
    // Halves round away from zero; rounding to even would turn 2.5 into 2.
    EXPECT_EQ((unaryOp<float, float>("___round", {0.5f, -0.5f, 2.5f, -2.5f})),
              (std::vector<float>{1, -1, 3, -3}));
    // ___sign reports the sign bit, not -1, 0 or 1, so even -0.0 gives 1.
    EXPECT_EQ((unaryOp<double, double>("___sign", {-0.0, 3.0, -2.0})),
              (std::vector<double>{1, 0, 1}));
    // Truncates toward zero, clamps 3e9 to the largest int and turns NaN into 0.
    EXPECT_EQ((unaryOp<int, float>("___mkI", {-3.7f, 2.7f, 3e9f, NAN})),
              (std::vector<int>{-3, 2, 2147483647, 0}));
    // A nonzero test rather than a truncation: 0.25 gives 1, and so does NaN, which compares
    // unequal to 0.
    EXPECT_EQ((unaryOp<char, float>("___mkJ", {0.25f, 0.0f, -0.0f, NAN})),
              (std::vector<char>{1, 0, 0, 1}));
    // From an integer source the low bits are kept without clamping: 300 becomes 44 and -1 becomes
    // 255.
    EXPECT_EQ((unaryOp<uchar, int>("___mkV", {300, -1})), (std::vector<uchar>{44, 255}));
    EXPECT_EQ((unaryOp<float, cfloat>("___abs", {{3, 4}})[0]), 5.0f);
    // The squares, around 1e601, would overflow a double, so the magnitude cannot be computed as a
    // plain square root of a sum.
    EXPECT_EQ((unaryOp<double, cdouble>("___abs", {{3e300, 4e300}})[0]), 5e300);
    // A NaN on either side yields the other operand.
    EXPECT_EQ((binaryOp<float, float>("___min", {NAN, 1.0f}, {1.0f, NAN})),
              (std::vector<float>{1, 1}));
    // Division by zero gives 0, and the smallest int divided by -1 wraps back to itself. That int
    // is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_EQ((binaryOp<int, int>("___div", {5, -2147483647 - 1}, {0, -1})),
              (std::vector<int>{0, -2147483647 - 1}));  // no trap on the host
}

TEST_F(JitLibrary, CastRules) {
    // Floating sources are truncated and clamped to the 32-bit range first, then cut to the low
    // bits: 300.5 becomes 300 and then 44, while -5 is clamped to 0 because the target is
    // unsigned.
    EXPECT_EQ((unaryOp<uchar, float>("___mkV", {300.5f, -5.0f, 255.9f})),
              (std::vector<uchar>{44, 0, 255}));
    // 40000 fits in 32 bits, so only the cut to 16 bits applies: 40000 - 65536 = -25536. Likewise
    // 70000 - 65536 = 4464 below.
    EXPECT_EQ((unaryOp<short, float>("___mkP", {40000.0f})[0]), -25536);
    EXPECT_EQ((unaryOp<ushort, float>("___mkQ", {70000.0f})[0]), 4464);
    // A signed source is sign-extended before it is read as unsigned, so -1 sets every bit of the
    // wider target.
    EXPECT_EQ((unaryOp<ushort, char>("___mkQ", {-1})[0]), 65535);
    EXPECT_EQ((unaryOp<uint, short>("___mkU", {-1})[0]), 4294967295u);
    EXPECT_EQ((unaryOp<uintl, int>("___mkY", {-1})[0]), 18446744073709551615ull);
    // 4294967297 is 2^32 + 1, whose low 32 bits are 1.
    EXPECT_EQ((unaryOp<int, intl>("___mkI", {4294967297ll})[0]), 1);
    // An unsigned source is zero-extended; sign extension would give -1.
    EXPECT_EQ((unaryOp<intl, uint>("___mkX", {4294967295u})[0]), 4294967295ll);
    const cfloat c = unaryOp<cfloat, double>("___mkC", {1.5})[0];
    EXPECT_EQ(c.x, 1.5f);
    EXPECT_EQ(c.y, 0.0f);
    const cfloat r = unaryOp<cfloat, cdouble>("___mkC", {{0.1, 0.2}})[0];
    EXPECT_EQ(r.x, 0.1f);
    EXPECT_EQ(r.y, 0.2f);
    const cdouble w = unaryOp<cdouble, cfloat>("___mkZ", {{0.1f, -2.0f}})[0];
    // Widening keeps the float's value exactly, which is double(0.1f) and not 0.1.
    EXPECT_EQ(w.x, double(0.1f));
    EXPECT_EQ(w.y, -2.0);
}

// Host references of the conversion rules: from a floating type, clamped
// truncation to the 64-bit range for 64-bit targets, else to the 32-bit range
// of the target's signedness, then the low bits.
template <typename To>
To refTrunc(double d) {
    // Only NaN differs from itself. It has to leave first, since each range comparison below would
    // be false and the cast of NaN is undefined.
    if (d != d) return To(0);
    // The bounds are tested before the cast because converting an out-of-range double is undefined
    // in C++. The upper literals round up to 2^63 and 2^64 as doubles, so >= catches the first
    // value that does not fit.
    if (sizeof(To) == 8) {
        if (std::is_signed<To>::value)
            return To(d <= -9223372036854775808.0  ? std::numeric_limits<intl>::min()
                      : d >= 9223372036854775807.0 ? std::numeric_limits<intl>::max()
                                                   : intl(d));
        return To(d <= 0 ? 0ull : d >= 18446744073709551615.0 ? ~0ull : uintl(d));
    }
    // Narrow targets clamp to 32 bits, not to their own range: 1e10 becomes 2147483647, whose low
    // 16 bits make a short of -1, and -1e10 becomes a short of 0.
    if (std::is_signed<To>::value)
        return To(d <= -2147483648.0 ? -2147483647 - 1 : d >= 2147483647.0 ? 2147483647 : int(d));
    return To(d <= 0 ? 0u : d >= 4294967295.0 ? 4294967295u : unsigned(d));
}

template <typename To, typename From>
To refCast(From v) {
    // char is the target of ___mkJ and holds a truth value, so 200 and 300.5 both become 1.
    if (std::is_same<To, char>::value) return To(v != 0);
    // Integer sources and floating targets follow the plain C++ conversion; only floating to
    // integer needs the clamped reference.
    if (!std::is_floating_point<From>::value || std::is_floating_point<To>::value) return To(v);
    return refTrunc<To>(double(v));
}

template <typename From>
std::vector<From> castInputs() {
    // The floating inputs cover negative zero, fractions, and magnitudes past the 32-bit range.
    if (std::is_floating_point<From>::value)
        return {From(0),     From(-0.0), From(1.5),   From(-2.7), From(300.5),
                From(-1e10), From(1e10), From(255.9), From(70000)};
    // Constants too large for a narrow source type wrap on entry, so a signed char receives -56
    // for 200 and a short receives -4464 for -70000.
    return {From(0), From(1), From(-1), From(127), From(200), From(40000), From(-70000)};
}

template <typename To, typename From>
void checkRealCast() {
    // The target's type letter completes the conversion's name, for example J for char.
    const std::string op = std::string("___mk") + cuda::typeLetter<To>(true);
    const std::vector<From> in = castInputs<From>();
    const std::vector<To> got = unaryOp<To, From>(op.c_str(), in);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(got[i], (refCast<To, From>(in[i])))
            << cuda::typeLetter<To>(true) << " from " << cuda::mangledTypeName<From>() << " "
            << double(in[i]);
}

template <typename From>
void checkCastsFrom() {
#define QL_CHECK_CAST(To) checkRealCast<To, From>()
    QL_CHECK_CAST(char);
    QL_CHECK_CAST(uchar);
    QL_CHECK_CAST(short);
    QL_CHECK_CAST(ushort);
    QL_CHECK_CAST(int);
    QL_CHECK_CAST(uint);
    QL_CHECK_CAST(float);
    QL_CHECK_CAST(double);
    QL_CHECK_CAST(intl);
    QL_CHECK_CAST(uintl);
#undef QL_CHECK_CAST
    const std::vector<From> in = castInputs<From>();
    // A real source fills the real part and leaves the imaginary part zero.
    const std::vector<cfloat> c = unaryOp<cfloat, From>("___mkC", in);
    const std::vector<cdouble> z = unaryOp<cdouble, From>("___mkZ", in);
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(c[i].x, float(in[i]));
        EXPECT_EQ(c[i].y, 0.0f);
        EXPECT_EQ(z[i].x, double(in[i]));
        EXPECT_EQ(z[i].y, 0.0);
    }
}

// Ten sources times ten real targets, plus two complex targets per source. The operand type is in
// the callee's name, so each pair is evaluated by its own kernel.
TEST_F(JitLibrary, EveryRealConversion) {
    checkCastsFrom<char>();
    checkCastsFrom<uchar>();
    checkCastsFrom<short>();
    checkCastsFrom<ushort>();
    checkCastsFrom<int>();
    checkCastsFrom<uint>();
    checkCastsFrom<float>();
    checkCastsFrom<double>();
    checkCastsFrom<intl>();
    checkCastsFrom<uintl>();
}

// Arithmetic, comparison, logic, bitwise and the integer forms of the
// numeric functions, on every type they are defined for.
template <typename T>
class JitLibraryTyped : public devtest::SimulatedMachine {};
typedef ::testing::Types<char, uchar, short, ushort, int, uint, float, double, intl, uintl>
    RealTypes;
TYPED_TEST_SUITE(JitLibraryTyped, RealTypes);

template <typename T>
T wrap(long long v) {
    return T(v);
}

TYPED_TEST(JitLibraryTyped, ArithmeticComparisonAndNumeric) {
    typedef TypeParam T;
    const bool fp = std::is_floating_point<T>::value;
    // The pairs include an equal one (100, 100), a zero on the left for the logic operations, and
    // sums that wrap in 8 bits: 120 + 9 = 129 is -127 as a signed char. No divisor is zero,
    // because the host reference divides too.
    const std::vector<T> a = {T(7), T(100), T(0), T(fp ? -7.5 : 3), T(120)};
    const std::vector<T> b = {T(2), T(100), T(5), T(fp ? 2 : 3), T(fp ? 0.5 : 9)};
    const size_t n = a.size();
    const std::vector<T> add = binaryOp<T, T>("___add", a, b);
    const std::vector<T> sub = binaryOp<T, T>("___sub", a, b);
    const std::vector<T> mul = binaryOp<T, T>("___mul", a, b);
    const std::vector<T> div = binaryOp<T, T>("___div", a, b);
    const std::vector<T> mn = binaryOp<T, T>("___min", a, b);
    const std::vector<T> mx = binaryOp<T, T>("___max", a, b);
    const std::vector<char> lt = binaryOp<char, T>("___lt", a, b);
    const std::vector<char> ge = binaryOp<char, T>("___ge", a, b);
    const std::vector<char> eq = binaryOp<char, T>("___eq", a, b);
    const std::vector<char> ne = binaryOp<char, T>("___neq", a, b);
    const std::vector<char> gt = binaryOp<char, T>("___gt", a, b);
    const std::vector<char> le = binaryOp<char, T>("___le", a, b);
    const std::vector<char> an = binaryOp<char, T>("___and", a, b);
    const std::vector<char> orr = binaryOp<char, T>("___or", a, b);
    const std::vector<char> no = unaryOp<char, T>("___not", a);
    const std::vector<T> ab = unaryOp<T, T>("___abs", a);
    const std::vector<T> id = unaryOp<T, T>("___noop", a);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Narrow operands are promoted to int on the host, so the cast back to T supplies the wrap
        // that the device result has.
        EXPECT_EQ(add[i], T(a[i] + b[i]));
        EXPECT_EQ(sub[i], T(a[i] - b[i]));
        EXPECT_EQ(mul[i], T(a[i] * b[i]));
        EXPECT_EQ(div[i], T(a[i] / b[i]));
        EXPECT_EQ(mn[i], a[i] < b[i] ? a[i] : b[i]);
        EXPECT_EQ(mx[i], a[i] > b[i] ? a[i] : b[i]);
        EXPECT_EQ(lt[i], a[i] < b[i]);
        EXPECT_EQ(ge[i], a[i] >= b[i]);
        EXPECT_EQ(gt[i], a[i] > b[i]);
        EXPECT_EQ(le[i], a[i] <= b[i]);
        EXPECT_EQ(eq[i], a[i] == b[i]);
        EXPECT_EQ(ne[i], a[i] != b[i]);
        EXPECT_EQ(an[i], a[i] != 0 && b[i] != 0);
        EXPECT_EQ(orr[i], a[i] != 0 || b[i] != 0);
        EXPECT_EQ(no[i], a[i] == 0);
        EXPECT_EQ(ab[i], a[i] < 0 ? T(-a[i]) : a[i]);
        EXPECT_EQ(id[i], a[i]);
    }
    const std::vector<T> md = binaryOp<T, T>("___mod", a, b);
    const std::vector<T> rm = binaryOp<T, T>("___rem", a, b);
    for (size_t i = 0; i < n; ++i) {
        if (fp) {
            // For -7.5 and 2, fmod gives -1.5, while remainder rounds the quotient -3.75 to -4 and
            // gives 0.5.
            EXPECT_EQ(md[i], T(std::fmod(double(a[i]), double(b[i]))));
            EXPECT_EQ(rm[i], T(std::remainder(double(a[i]), double(b[i]))));
        } else {
            EXPECT_EQ(md[i], T(wrap<long long>((long long)a[i] % (long long)b[i])));
            EXPECT_EQ(rm[i], md[i]);
        }
    }
}

// The math functions: floating types against the C functions, integer types
// through single precision and back by truncation.
TYPED_TEST(JitLibraryTyped, MathFunctions) {
    typedef TypeParam T;
    struct Fn {
        const char *op;
        // The pointer type selects the double overload of each std function, and a lambda without
        // captures converts to it as well.
        double (*ref)(double);
    };
    const Fn fns[] = {
        {"___sin", std::sin},
        {"___cos", std::cos},
        {"___tan", std::tan},
        {"___asin", std::asin},
        {"___acos", std::acos},
        {"___atan", std::atan},
        {"___sinh", std::sinh},
        {"___cosh", std::cosh},
        {"___tanh", std::tanh},
        {"___asinh", std::asinh},
        {"___acosh", std::acosh},
        {"___atanh", std::atanh},
        {"___exp", std::exp},
        {"___expm1", std::expm1},
        {"___erf", std::erf},
        {"___erfc", std::erfc},
        {"___log", std::log},
        {"___log10", std::log10},
        {"___log1p", std::log1p},
        {"___log2", std::log2},
        {"___sqrt", std::sqrt},
        {"___cbrt", std::cbrt},
        {"___tgamma", std::tgamma},
        {"___lgamma", std::lgamma},
        {"___floor", std::floor},
        {"___ceil", std::ceil},
        {"___trunc", std::trunc},
        {"___sigmoid", [](double x) { return 1.0 / (1.0 + std::exp(-x)); }},
    };
    const bool fp = std::is_floating_point<T>::value;
    // Some inputs lie outside a function's domain on purpose, such as 3.5 for ___asin and 0.25 for
    // ___acosh; the floating types must then return NaN. Integer types skip references that are
    // not finite.
    const std::vector<T> in = fp ? std::vector<T>{T(0.25), T(0.5), T(0.75), T(3.5)}
                                 : std::vector<T>{T(1), T(2), T(3), T(4)};
    for (const Fn &f : fns) {
        SCOPED_TRACE(f.op);
        const std::vector<T> got = unaryOp<T, T>(f.op, in);
        for (size_t i = 0; i < in.size(); ++i) {
            const double want = f.ref(double(in[i]));
            if (fp) {
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(double(got[i])));
                else
                    EXPECT_NEAR(double(got[i]), want, 1e-5 * (1 + std::fabs(want)));
            } else if (std::isfinite(want)) {
                // the single-precision value truncated back; a result next to
                // an integer may land on either side
                const T lo = refTrunc<T>(double(float(want)) - 1e-5);
                // With log2(4) = 2, lo is 1 and hi is 2, so either passes; exp(1) truncates to 2
                // on both sides and leaves one accepted value.
                const T hi = refTrunc<T>(double(float(want)) + 1e-5);
                EXPECT_TRUE(got[i] == lo || got[i] == hi)
                    << double(in[i]) << " gave " << double(got[i]);
            }
        }
    }
    const std::vector<T> pw = binaryOp<T, T>("___pow", in, in);
    const std::vector<T> at = binaryOp<T, T>("___atan2", in, in);
    for (size_t i = 0; i < in.size(); ++i) {
        const double x = double(in[i]);
        if (fp)
            EXPECT_NEAR(double(pw[i]), std::pow(x, x), 1e-5 * std::pow(x, x));
        else
            EXPECT_EQ(pw[i], refTrunc<T>(std::pow(x, x)));  // 4^4 wraps in 8 bits
        // atan2(x, x) is pi / 4, about 0.785, which truncates to 0 for integer types.
        EXPECT_NEAR(double(at[i]), fp ? std::atan2(x, x) : 0.0, 1e-6);
    }
    const std::vector<T> sg = unaryOp<T, T>("___sign", in);
    const std::vector<T> rd = unaryOp<T, T>("___round", in);
    for (size_t i = 0; i < in.size(); ++i) {
        // The inputs are all positive: the floating form reports a clear sign bit as 0, while the
        // integer form is expected to hand its input back.
        EXPECT_EQ(sg[i], fp ? T(0) : in[i]);
        EXPECT_EQ(rd[i], fp ? T(std::round(double(in[i]))) : in[i]);
    }
}

template <typename T>
class JitLibraryInteger : public devtest::SimulatedMachine {};
typedef ::testing::Types<char, uchar, short, ushort, int, uint, intl, uintl> IntegerTypes;
TYPED_TEST_SUITE(JitLibraryInteger, IntegerTypes);

TYPED_TEST(JitLibraryInteger, BitwiseOperations) {
    typedef TypeParam T;
    // T(-8) is negative for signed types and large for unsigned ones, which tells the two right
    // shifts apart: shifted by 1, a signed char gives -4 and an uchar 248 / 2 = 124.
    const std::vector<T> a = {T(0x5a), T(-8), T(1), T(0x70)};
    const std::vector<T> b = {T(0x0f), T(1), T(3), T(4)};
    const std::vector<T> andv = binaryOp<T, T>("___bitand", a, b);
    const std::vector<T> orv = binaryOp<T, T>("___bitor", a, b);
    const std::vector<T> xorv = binaryOp<T, T>("___bitxor", a, b);
    const std::vector<T> shl = binaryOp<T, T>("___bitshiftl", a, b);
    const std::vector<T> shr = binaryOp<T, T>("___bitshiftr", a, b);
    // Types narrower than int are shifted as int and then cut back. A count of 15 is therefore
    // defined even for 8-bit values, where 0x5a << 15 leaves 0 in the low byte.
    typedef typename std::conditional<(sizeof(T) < 4), int, T>::type W;
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(andv[i], T(a[i] & b[i]));
        EXPECT_EQ(orv[i], T(a[i] | b[i]));
        EXPECT_EQ(xorv[i], T(a[i] ^ b[i]));
        // Shifted as unsigned: a negative value shifted left is undefined in C++.
        EXPECT_EQ(shl[i], T(typename std::make_unsigned<W>::type(W(a[i])) << W(b[i])));
        EXPECT_EQ(shr[i], T(W(a[i]) >> W(b[i])));  // arithmetic for signed types
    }
    // Shifts by the width or more.
    const std::vector<T> big = {T(8 * sizeof(W))};
    EXPECT_EQ((binaryOp<T, T>("___bitshiftl", {T(1)}, big)[0]), T(0));
}

TEST_F(JitLibrary, FloatingClassificationsAndHypot) {
    const std::vector<float> x = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1.0f};
    EXPECT_EQ((unaryOp<char, float>("___isNaN", x)), (std::vector<char>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ((unaryOp<char, float>("___isINF", x)), (std::vector<char>{0, 1, 1, 0, 0, 0}));
    // The test for zero is exact: both zeros pass, and 1e-300 does not.
    EXPECT_EQ((unaryOp<char, double>("___iszero", {0.0, -0.0, 1e-300})),
              (std::vector<char>{1, 1, 0}));
    EXPECT_EQ((binaryOp<double, double>("___hypot", {3e300}, {4e300})[0]), 5e300);
    EXPECT_EQ((binaryOp<float, float>("___hypot", {3}, {4})[0]), 5.0f);
}

template <typename C>
void checkComplex() {
    // The component type, float for cfloat and double for cdouble.
    typedef decltype(C{}.x) R;
    // The third pair has a zero on the left for ___and, and the fourth is equal on both sides, so
    // ___lt and ___neq must give 0 there.
    const std::vector<C> a = {{1, 2}, {3, 4}, {0, 0}, {-2, 0.5}};
    const std::vector<C> b = {{3, -1}, {1, 1}, {2, 0}, {-2, 0.5}};
    const std::vector<C> add = binaryOp<C, C>("___add", a, b);
    const std::vector<C> mul = binaryOp<C, C>("___mul", a, b);
    const std::vector<C> div = binaryOp<C, C>("___div", a, b);
    const std::vector<C> mn = binaryOp<C, C>("___min", a, b);
    const std::vector<char> lt = binaryOp<char, C>("___lt", a, b);
    const std::vector<char> an = binaryOp<char, C>("___and", a, b);
    const std::vector<char> ne = binaryOp<char, C>("___neq", a, b);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // References are computed in double for both precisions; the first quotient, (1 + 2i) / (3
        // - i), is 0.1 + 0.7i.
        const std::complex<double> x(a[i].x, a[i].y), y(b[i].x, b[i].y);
        EXPECT_NEAR(add[i].x, (x + y).real(), 1e-6);
        EXPECT_NEAR(mul[i].y, (x * y).imag(), 1e-6);
        EXPECT_NEAR(div[i].x, (x / y).real(), 1e-6);
        EXPECT_NEAR(div[i].y, (x / y).imag(), 1e-6);
        // ___min picks by magnitude as well: 5 against 10 in squared norm keeps a in the first
        // pair, 25 against 2 takes b in the second.
        EXPECT_EQ(mn[i].x, std::norm(x) < std::norm(y) ? a[i].x : b[i].x);
        EXPECT_EQ(lt[i], std::norm(x) < std::norm(y));
        EXPECT_EQ(an[i], std::norm(x) != 0 && std::norm(y) != 0);
        EXPECT_EQ(ne[i], x != y);
    }
    const C z = {1, 1};
    // The names below are spelled out in full; the number after _Z is the length of the function
    // name, 7 for ___real and 6 for ___pow.
    const std::string mangled = cuda::mangledTypeName<C>();
    EXPECT_EQ((apply1<R, C>("@_Z7___real" + mangled, {z})[0]), R(1));
    EXPECT_EQ((apply1<R, C>("@_Z7___imag" + mangled, {C{1, -3}})[0]), R(-3));
    EXPECT_EQ((apply1<C, C>("@_Z7___conj" + mangled, {C{1, -3}})[0].y), R(3));
    // ___cplx joins two real operands into one complex value, so its name is formed from R and not
    // from C.
    const C cp = binaryOp<C, R>("___cplx", {R(2)}, {R(5)})[0];
    EXPECT_EQ(cp.x, R(2));
    EXPECT_EQ(cp.y, R(5));
    // The exponent is a float in both precisions, hence the trailing f in the name and the
    // separate operand type.
    const C p = apply2<C, C, float>("@_Z6___pow" + mangled + "f", {z}, {2.0f})[0];
    EXPECT_NEAR(p.x, 0.0, 1e-6);  // (1 + i)^2 = 2i
    EXPECT_NEAR(p.y, 2.0, 1e-6);
}

TEST_F(JitLibrary, ComplexFunctions) {
    checkComplex<cfloat>();
    checkComplex<cdouble>();
}

}  // namespace

#endif
