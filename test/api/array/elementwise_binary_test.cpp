// Values of the two-operand element-wise functions against host references,
// each operation on a share of the types its family accepts (the operations
// of a family take turns, so that together they cover every type).
#include "elementwise_util.hpp"

namespace ewtest {
namespace {

// Makes a T from a double. The imaginary part counts for complex types and is dropped for the
// others; integers lose their fraction, and -7 becomes 249 in an unsigned 8-bit type.
template <typename T>
T make(double re, double im = 0) {
    if constexpr (isComplex<T>())
        return T(static_cast<typename T::value_type>(re), static_cast<typename T::value_type>(im));
    else if constexpr (std::is_integral<T>::value)
        // Through a wide integer: a negative double converted to an unsigned
        // type is undefined, a negative integer wraps.
        return static_cast<T>(static_cast<long long>(re));
    else
        return static_cast<T>(re);
}

// Takes the list as doubles, so one set of literals serves all the types. Integers above 2^53
// would not come through exactly, and complex types get a zero imaginary part.
template <typename T>
std::vector<T> values(std::initializer_list<double> v) {
    std::vector<T> out;
    for (double x : v) out.push_back(make<T>(x));
    return out;
}

// Operands of the arithmetic: small, so that no signed type overflows, and
// the right operand is never zero. Unsigned types wrap the negative values.
template <typename T>
std::vector<T> leftOperand() {
    // Each branch gives eight elements, to be paired by position with the eight of rightOperand; a
    // list that grows has to grow in both.
    if constexpr (isComplex<T>())
        return {T(1, 2),   T(-3, 0.5), T(0, -1), T(2.5, 2.5),
                T(-1, -1), T(0.25, 0), T(4, -2), T(0, 0)};
    else if constexpr (std::is_floating_point<T>::value)
        return values<T>({-3.5, -1, -0.25, 0, 0.5, 1, 2, 7.25});
    else
        return values<T>({-7, -3, -1, 0, 1, 2, 5, 9});
}

// The zero-free rule is there for the division and the remainders, where an integer zero on the
// right would be undefined in the host reference too.
template <typename T>
std::vector<T> rightOperand() {
    if constexpr (isComplex<T>())
        return {T(2, -1.5), T(0.5, 0.5), T(-3, 1),     T(1, 0),
                T(0, 2),    T(-1, 3),    T(1.5, -0.5), T(2, 2)};
    else if constexpr (std::is_floating_point<T>::value)
        return values<T>({2, -0.5, 4, 1.5, -3, 0.75, 2, -1.25});
    else
        return values<T>({3, -2, 4, 1, -5, 2, 3, 1});
}

// Relative order matters here: single precision is picked out first, and isFloating decides only
// for what is left. Integers get 0 and must match exactly.
template <typename T>
double tolerance() {
    if constexpr (std::is_same<T, float>::value || std::is_same<T, cfloat>::value) return 2e-6;
    if constexpr (isFloating<T>()) return 1e-14;
    return 0;
}

// The order of complex numbers in these tests, without a square root: 3 + 4i gives 25. The fused
// step rounds the real square and the sum just once, and the rounding of the last bit can decide
// between two nearly equal magnitudes.
template <typename T>
auto squaredMagnitude(T z) {
    return std::fma(z.real(), z.real(), z.imag() * z.imag());
}

// Integer arithmetic as the devices do it: in the promoted C++ type, cut
// back to T; shifts of the bits, as unsigned values for the left shift.
template <typename T, typename F>
T wrap(F f) {
    // Types narrower than int are computed as int and then cut: for an unsigned 8-bit type 249 * 3
    // = 747, which leaves 235.
    return static_cast<T>(f());
}

// Applies f to the pairs by position. The length of a rules, so b must be at least as long. R is
// separate from T because comparisons take any type but give b8.
template <typename T, typename R, typename F>
std::vector<R> reference(const std::vector<T> &a, const std::vector<T> &b, F f) {
    std::vector<R> out;
    for (size_t i = 0; i < a.size(); i++) out.push_back(static_cast<R>(f(a[i], b[i])));
    return out;
}

using BinaryFn = ql_err (*)(ql_array *, const ql_array, const ql_array, const bool);

// Uploads both operands, makes the call and hands the result with its host reference to the batch,
// so a test has to finish with batch.run(). The ASSERT leaves only this function, and the test
// goes on with its other operations.
template <typename T, typename R, typename F>
void expectBinary(Batch &batch, const char *name, BinaryFn fn, const std::vector<T> &a,
                  const std::vector<T> &b, F f, double tol) {
    Handle l = upload(a), r = upload(b), out;
    ASSERT_EQ(QL_SUCCESS, fn(out.out(), l.get(), r.get(), false)) << label<T>(name);
    batch.expect<R>(label<T>(name), std::move(out), reference<T, R>(a, b, f), tol);
}

// The lists that sampled() is given, together with the number of the operation and a stride. kReal
// is kAll without the two complex types, in another order, and kInteger leaves out f32 and f64 as
// well. A new element type belongs in every list that fits it.
const std::vector<ql_dtype> kAll = {b8, u8, s16, u16, s32, u32, s64, u64, f32, f64, c32, c64};
const std::vector<ql_dtype> kReal = {f32, b8, u8, s16, u16, f64, s32, u32, s64, u64};
const std::vector<ql_dtype> kInteger = {b8, u8, s16, u16, s32, u32, s64, u64};

TEST(ElementwiseBinary, ArithmeticMinimumAndMaximum) {
    Batch batch;
    // The tag carries only a type; its value is not used. T is taken from it, and the checks for
    // all types are collected before the batch runs once at the end.
    forTypes<EWTEST_ALL_TYPES>([&](auto tag) {
        using T = decltype(tag);
        const std::vector<T> a = leftOperand<T>(), b = rightOperand<T>();
        const double tol = tolerance<T>();
        const ql_dtype t = dtypeOf<T>();
        if (sampled(t, kAll, 0, 4))
            expectBinary<T, T>(
                batch, "add", ql_add, a, b, [](T x, T y) { return wrap<T>([&] { return x + y; }); },
                tol);
        if (sampled(t, kAll, 1, 4))
            expectBinary<T, T>(
                batch, "sub", ql_sub, a, b, [](T x, T y) { return wrap<T>([&] { return x - y; }); },
                tol);
        if (sampled(t, kAll, 2, 4))
            expectBinary<T, T>(
                batch, "mul", ql_mul, a, b, [](T x, T y) { return wrap<T>([&] { return x * y; }); },
                tol);
        // A complex quotient is built from several products and sums, each with its own rounding,
        // so it gets a wider tolerance than the other three.
        if (sampled(t, kAll, 3, 4))
            expectBinary<T, T>(
                batch, "div", ql_div, a, b, [](T x, T y) { return wrap<T>([&] { return x / y; }); },
                isComplex<T>() ? 1e-5 : tol);
        // Complex operands compare by squared magnitude, and on a tie the right one is taken, here
        // as in pickMax. The result is one of the operands unchanged, which is why the tolerance
        // is 0.
        const auto pickMin = [](T x, T y) -> T {
            if constexpr (isComplex<T>())
                return squaredMagnitude(x) < squaredMagnitude(y) ? x : y;
            else if constexpr (std::is_floating_point<T>::value)
                return std::fmin(x, y);
            else
                return x < y ? x : y;
        };
        const auto pickMax = [](T x, T y) -> T {
            if constexpr (isComplex<T>())
                return squaredMagnitude(x) > squaredMagnitude(y) ? x : y;
            else if constexpr (std::is_floating_point<T>::value)
                return std::fmax(x, y);
            else
                return x > y ? x : y;
        };
        if (sampled(t, kAll, 4, 4)) expectBinary<T, T>(batch, "minof", ql_minof, a, b, pickMin, 0);
        if (sampled(t, kAll, 5, 4)) expectBinary<T, T>(batch, "maxof", ql_maxof, a, b, pickMax, 0);
    });
    batch.run();
}

TEST(ElementwiseBinary, PowerAndRemainders) {
    Batch batch;
    forTypes<EWTEST_REAL_TYPES>([&](auto tag) {
        using T = decltype(tag);
        const std::vector<T> a = leftOperand<T>(), b = rightOperand<T>();
        const ql_dtype t = dtypeOf<T>();
        // For floating types rem and mod differ in how they round the quotient: rem goes to the
        // nearest integer, mod toward zero. For -3.5 and 2 the quotient is -1.75, so rem gives
        // -3.5 + 4 = 0.5 and mod gives -3.5 + 2 = -1.5. For integers both are the % operator, with
        // -7 % 3 = -1.
        if (sampled(t, kReal, 0, 4)) {
            expectBinary<T, T>(
                batch, "rem", ql_rem, a, b,
                [](T x, T y) -> T {
                    if constexpr (std::is_floating_point<T>::value)
                        return std::remainder(x, y);
                    else
                        return wrap<T>([&] { return x % y; });
                },
                tolerance<T>());
        }
        if (sampled(t, kReal, 1, 4)) {
            expectBinary<T, T>(
                batch, "mod", ql_mod, a, b,
                [](T x, T y) -> T {
                    if constexpr (std::is_floating_point<T>::value)
                        return std::fmod(x, y);
                    else
                        return wrap<T>([&] { return x % y; });
                },
                tolerance<T>());
        }
        if (sampled(t, kReal, 2, 4)) {
            // Small integer powers, exact in single precision as well.
            const std::vector<T> base = values<T>({0, 1, 2, 3, 4, 5, 2, 3});
            // The pairs include 0 to the power 0 and 3 to the power 0, both 1, and the largest
            // result is 27, which fits the narrowest type.
            const std::vector<T> exponent = values<T>({0, 1, 2, 3, 2, 1, 4, 0});
            expectBinary<T, T>(
                batch, "pow", ql_pow, base, exponent,
                [](T x, T y) -> T {
                    // Apart from double, the reference goes through float, 64-bit integers
                    // included. That holds only while the powers stay small enough to be exact in
                    // single precision.
                    if constexpr (std::is_same<T, double>::value)
                        return std::pow(x, y);
                    else
                        return static_cast<T>(std::pow(float(x), float(y)));
                },
                tolerance<T>());
        }
    });
    // These two are checked on the real floating types only, with four times the usual tolerance
    // for the library functions.
    forTypes<float, double>([&](auto tag) {
        using T = decltype(tag);
        const std::vector<T> a = leftOperand<T>(), b = rightOperand<T>();
        expectBinary<T, T>(
            batch, "atan2", ql_atan2, a, b, [](T x, T y) { return std::atan2(x, y); },
            4 * tolerance<T>());
        expectBinary<T, T>(
            batch, "hypot", ql_hypot, a, b, [](T x, T y) { return std::hypot(x, y); },
            4 * tolerance<T>());
    });
    batch.run();
}

// Root of degree n (left) of x (right). Integer results are the root
// rounded to the nearest integer, so exact roots come out exact.
TEST(ElementwiseBinary, RootFormsTheReciprocalInFloatingPoint) {
    Batch batch;
    const std::vector<double> degree = {2, 3, 2, 4, 1, 2, 3, 2};
    const std::vector<double> value = {9, 27, 16, 81, 5, 2, 1000, 0};
    forTypes<int, unsigned short, long long, float, double>([&](auto tag) {
        using T = decltype(tag);
        std::vector<T> n, x, expected;
        for (size_t i = 0; i < degree.size(); i++) {
            n.push_back(static_cast<T>(degree[i]));
            x.push_back(static_cast<T>(value[i]));
            // The reciprocal of 3 is not exact, so the cube root of 27 may fall just below 3.
            // Cutting it would give 2, hence the rounding for integer types. A root that is not
            // whole, such as that of 2, becomes 1.
            const double root = std::pow(value[i], 1.0 / degree[i]);
            expected.push_back(std::is_integral<T>::value ? static_cast<T>(std::round(root))
                                                          : static_cast<T>(root));
        }
        Handle hn = upload(n), hx = upload(x), out;
        ASSERT_EQ(QL_SUCCESS, ql_root(out.out(), hn.get(), hx.get(), false));
        batch.expect<T>(label<T>("root"), std::move(out), expected, 4 * tolerance<T>());
    });
    // An integer degree with a floating value: the reciprocal is 1/2, not 0.
    Handle n = upload<int>({2, 2}), x = upload<float>({9, 2}), mixed;
    ASSERT_EQ(QL_SUCCESS, ql_root(mixed.out(), n.get(), x.get(), false));
    batch.expect<float>("root of s32 degrees and f32 values", std::move(mixed),
                        {3.0f, std::sqrt(2.0f)}, 1e-6);
    batch.run();
}

// The shift is done on an unsigned value because shifting a negative one left is undefined before
// C++20. The high bits are then cut off: 127 << 3 is 1016, which leaves 248 in an unsigned 8-bit
// type.
template <typename T>
T shiftLeft(T x, T y) {
    return static_cast<T>(static_cast<unsigned long long>(x) << static_cast<int>(y));
}

// Widening to a signed type first repeats the sign bit, so -128 >> 7 is -1. It is used for signed
// types only; the test shifts unsigned ones itself.
template <typename T>
T shiftRight(T x, T y) {
    return static_cast<T>(static_cast<long long>(x) >> static_cast<int>(y));
}

TEST(ElementwiseBinary, BitwiseOperationsAndShifts) {
    Batch batch;
    forTypes<EWTEST_INTEGER_TYPES>([&](auto tag) {
        using T = decltype(tag);
        const std::vector<T> a = values<T>({1, 3, 5, 127, -1, 2, 9, -128});
        // The counts stop at 7, below the width of the narrowest type, so none of the shifts is
        // out of range.
        const std::vector<T> b = values<T>({0, 1, 2, 3, 4, 5, 6, 7});
        const ql_dtype t = dtypeOf<T>();
        if (sampled(t, kInteger, 0, 4))
            expectBinary<T, T>(
                batch, "bitand", ql_bitand, a, b,
                [](T x, T y) { return wrap<T>([&] { return x & y; }); }, 0);
        if (sampled(t, kInteger, 1, 4))
            expectBinary<T, T>(
                batch, "bitor", ql_bitor, a, b,
                [](T x, T y) { return wrap<T>([&] { return x | y; }); }, 0);
        if (sampled(t, kInteger, 2, 4))
            expectBinary<T, T>(
                batch, "bitxor", ql_bitxor, a, b,
                [](T x, T y) { return wrap<T>([&] { return x ^ y; }); }, 0);
        if (sampled(t, kInteger, 3, 4))
            expectBinary<T, T>(batch, "bitshiftl", ql_bitshiftl, a, b, shiftLeft<T>, 0);
        // The element -1 shifted by 4 shows the difference: it stays -1 in a signed type, while as
        // an unsigned 8-bit 255 it becomes 15.
        if (sampled(t, kInteger, 4, 4)) {
            // An unsigned value shifts in zeros, a signed one its sign.
            expectBinary<T, T>(
                batch, "bitshiftr", ql_bitshiftr, a, b,
                [](T x, T y) -> T {
                    if constexpr (std::is_signed<T>::value)
                        return shiftRight(x, y);
                    else
                        return static_cast<T>(static_cast<unsigned long long>(x) >>
                                              static_cast<int>(y));
                },
                0);
        }
    });
    // Both operands convert to the promoted type first: u8 shifted by u32.
    Handle v = upload<unsigned char>({200, 1}), c = upload<unsigned>({4, 31}), out;
    ASSERT_EQ(QL_SUCCESS, ql_bitshiftl(out.out(), v.get(), c.get(), false));
    batch.expect<unsigned>("u8 shifted by u32", std::move(out), {3200u, 2147483648u});
    batch.run();
}

// Comparison operands with NaN and signed zero for the floating types.
template <typename T>
std::pair<std::vector<T>, std::vector<T>> comparisonOperands() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if constexpr (isComplex<T>()) {
        // The second pair, 3 + 4i and 5, has equal magnitudes of 25 but different values: le and
        // ge hold while eq does not. The pair i and -i does the same with only the sign changed.
        return {{T(3, 4), T(3, 4), T(3, 4), T(0, 0), T(1, 0), T(nan, 0), T(0, 1), T(2, 2)},
                {T(0, 6), T(5, 0), T(3, 4), T(0, 0), T(0, 0), T(nan, 0), T(0, -1), T(1, 1)}};
    } else if constexpr (std::is_floating_point<T>::value) {
        // NaN stands once on each side, since each comparison with it is false except neq. The
        // pair -0.0 and 0 must count as equal.
        return {values<T>({nan, 0, 2, -1, 1, 3, -0.0, 5}), values<T>({1, 1, 0, -1, nan, 2, 0, 5})};
    } else {
        // For unsigned types -1 wraps to the largest value, so the first pair, -1 and 1, is
        // ordered the other way round than for signed ones.
        return {values<T>({-1, 0, 2, -1, 1, 3, 0, 5}), values<T>({1, 1, 0, -1, 0, 2, 0, 7})};
    }
}

// NaN counts as true, because it is not equal to zero; -0.0 counts as false.
template <typename T>
bool truth(T v) {
    if constexpr (isComplex<T>())
        return squaredMagnitude(v) != 0;
    else
        return v != T(0);
}

TEST(ElementwiseBinary, ComparisonsAndLogicGiveB8) {
    Batch batch;
    forTypes<EWTEST_ALL_TYPES>([&](auto tag) {
        using T = decltype(tag);
        const auto [a, b] = comparisonOperands<T>();
        const ql_dtype t = dtypeOf<T>();
        // Gives the key for the four ordering comparisons: the squared magnitude for complex
        // numbers, the value itself otherwise. eq and neq do without it and compare both parts.
        const auto order = [](T v) {
            if constexpr (isComplex<T>())
                return squaredMagnitude(v);
            else
                return v;
        };
        // Queues comparison number i if it is this type's turn. Results are read as char, the host
        // form of b8, and must match exactly.
        const auto add = [&](size_t i, const char *name, BinaryFn fn, auto f) {
            if (sampled(t, kAll, i, 3)) expectBinary<T, char>(batch, name, fn, a, b, f, 0);
        };
        add(0, "eq", ql_eq, [](T x, T y) { return x == y; });
        add(1, "neq", ql_neq, [](T x, T y) { return x != y; });
        add(2, "lt", ql_lt, [&](T x, T y) { return order(x) < order(y); });
        add(3, "le", ql_le, [&](T x, T y) { return order(x) <= order(y); });
        add(4, "gt", ql_gt, [&](T x, T y) { return order(x) > order(y); });
        add(5, "ge", ql_ge, [&](T x, T y) { return order(x) >= order(y); });
        add(6, "and", ql_and, [](T x, T y) { return truth(x) && truth(y); });
        add(7, "or", ql_or, [](T x, T y) { return truth(x) || truth(y); });
    });
    // Mixed types compare in the promoted type: -1 as u32 is not below 0,
    // and 16777217 as f32 is 16777216.
    Handle s = upload<int>({-1}), u = upload<unsigned>({0}), lt;
    ASSERT_EQ(QL_SUCCESS, ql_lt(lt.out(), s.get(), u.get(), false));
    batch.expect<char>("s32 < u32", std::move(lt), {0});
    Handle big = upload<long long>({16777217}), f = upload<float>({16777216.0f}), eq;
    ASSERT_EQ(QL_SUCCESS, ql_eq(eq.out(), big.get(), f.get(), false));
    batch.expect<char>("s64 == f32", std::move(eq), {1});
    batch.run();
}

TEST(ElementwiseBinary, BatchRepeatsExtentsOfOne) {
    Batch batch;
    // A 3 x 4 matrix against one column and against one row.
    std::vector<float> m(12);
    // Stored by columns, element (i, j) is m[j * 3 + i]. Element (2, 1) is 5, so the sum with the
    // column is 305 and the product with the row is 10.
    for (int i = 0; i < 12; i++) m[i] = float(i);
    Handle mat = upload(m, ql::dim4(3, 4, 1, 1));
    Handle col = upload<float>({100, 200, 300}, ql::dim4(3, 1, 1, 1));
    Handle row = upload<float>({1, 2, 3, 4}, ql::dim4(1, 4, 1, 1));
    Handle plus, times;
    ASSERT_EQ(QL_SUCCESS, ql_add(plus.out(), mat.get(), col.get(), true));
    // The repeated operand is on the left here and on the right in the sum, so both sides are
    // covered.
    ASSERT_EQ(QL_SUCCESS, ql_mul(times.out(), row.get(), mat.get(), true));
    std::vector<float> expPlus, expTimes;
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 3; i++) {
            expPlus.push_back(m[j * 3 + i] + 100.0f * (i + 1));
            expTimes.push_back(m[j * 3 + i] * float(j + 1));
        }
    batch.expect<float>("matrix + column", std::move(plus), expPlus);
    batch.expect<float>("row * matrix", std::move(times), expTimes);
    // A column of shift values by a row of counts.
    Handle v = upload<int>({1, 2, 3, 4}, ql::dim4(4, 1, 1, 1));
    // Neither operand has the shape of the result: 4 x 1 and 1 x 3 are both repeated to give 4 x
    // 3.
    Handle n = upload<int>({0, 1, 2}, ql::dim4(1, 3, 1, 1)), sh;
    ASSERT_EQ(QL_SUCCESS, ql_bitshiftl(sh.out(), v.get(), n.get(), true));
    // The shape is read before the next line moves the handle into the batch.
    EXPECT_EQ(ql::dim4(4, 3, 1, 1), dimsOf(sh.get()));
    batch.expect<int>("column << row", std::move(sh), {1, 2, 3, 4, 2, 4, 6, 8, 4, 8, 12, 16});
    batch.run();
}

TEST(ElementwiseBinary, ComplexFromParts) {
    Batch batch;
    Handle re = upload<float>({1, -2, 0}), im = upload<float>({0.5, 3, -1}), z;
    // The left operand gives the real parts and the right one the imaginary parts.
    ASSERT_EQ(QL_SUCCESS, ql_cplx2(z.out(), re.get(), im.get(), false));
    batch.expect<cfloat>("cplx2 of f32", std::move(z), {{1, 0.5}, {-2, 3}, {0, -1}});
    // s32 and f64 together give double complex. 1e-300 is far below the range of single precision,
    // so it would turn into 0 if the parts passed through f32.
    Handle ire = upload<int>({4, -5}), dim = upload<double>({0.25, 1e-300}), zd;
    ASSERT_EQ(QL_SUCCESS, ql_cplx2(zd.out(), ire.get(), dim.get(), false));
    batch.expect<cdouble>("cplx2 of s32 and f64", std::move(zd), {{4, 0.25}, {-5, 1e-300}});
    batch.run();
}

}  // namespace
}  // namespace ewtest
