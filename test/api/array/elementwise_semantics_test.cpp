// Scalar semantics that both libraries must give alike, where a device
// language leaves them undefined or a naive formula fails: integer division
// and remainder by zero and by -1, exact integer powers, complex division by
// large values, the complex exponential of real arguments, and the broadcast
// of empty extents.
#include "elementwise_util.hpp"

#include <utility>

namespace ewtest {
namespace {

// One integer operand pair and its defined results: a zero divisor gives a
// quotient of 0 and leaves the dividend as remainder; a signed divisor of -1
// negates (the most negative value wraps to itself) with remainder 0.
struct IntegerCase {
    long long a, b, quotient, remainder;
};

template <typename T>
std::vector<IntegerCase> integerCases() {
    std::vector<IntegerCase> cases = {{7, 0, 0, 7}, {0, 0, 0, 0}, {7, 2, 3, 1}, {9, 9, 1, 0}};
    if constexpr (std::is_signed<T>::value) {
        const long long lo = std::numeric_limits<T>::min();
        cases.push_back({-7, 0, 0, -7});
        cases.push_back({-7, 2, -3, -1});
        cases.push_back({7, -1, -7, 0});
        cases.push_back({lo, -1, lo, 0});
        cases.push_back({lo, 0, 0, lo});
    } else {
        const long long hi = static_cast<long long>(std::numeric_limits<T>::max() / 2);
        // The all-ones divisor is an ordinary large divisor for unsigned types.
        cases.push_back({hi, static_cast<long long>(static_cast<T>(-1)), 0, hi});
    }
    return cases;
}

TEST(ElementwiseSemantics, IntegerDivisionAndRemainderAreDefinedForEveryDivisor) {
    Batch batch;
    forTypes<unsigned char, short, unsigned short, int, unsigned, long long>([&](auto tag) {
        using T = decltype(tag);
        std::vector<T> a, b, quotient, remainder;
        for (const IntegerCase &c : integerCases<T>()) {
            a.push_back(static_cast<T>(c.a));
            b.push_back(static_cast<T>(c.b));
            quotient.push_back(static_cast<T>(c.quotient));
            remainder.push_back(static_cast<T>(c.remainder));
        }
        Handle ha = upload(a), hb = upload(b);
        Handle q, r, m;
        ASSERT_EQ(QL_SUCCESS, ql_div(q.out(), ha.get(), hb.get(), false));
        ASSERT_EQ(QL_SUCCESS, ql_rem(r.out(), ha.get(), hb.get(), false));
        ASSERT_EQ(QL_SUCCESS, ql_mod(m.out(), ha.get(), hb.get(), false));
        batch.expect<T>(label<T>("div"), std::move(q), quotient);
        batch.expect<T>(label<T>("rem"), std::move(r), remainder);
        batch.expect<T>(label<T>("mod"), std::move(m), remainder);
    });
    batch.run();
}

// An integer power and its exact result, wrapped to the type (the expected
// value converts to T modulo 2^bits).
struct PowerCase {
    long long base, exponent;
    unsigned long long result;
};

template <typename T>
std::vector<PowerCase> powerCases() {
    std::vector<PowerCase> cases = {{0, 0, 1}, {7, 0, 1}, {0, 3, 0}, {3, 4, 81}};
    const auto add = [&](std::initializer_list<PowerCase> more) {
        cases.insert(cases.end(), more.begin(), more.end());
    };
    const unsigned long long minus1 = ~0ull;
    if constexpr (std::is_same<T, unsigned char>::value)
        add({{3, 5, 243}, {2, 8, 0}, {255, 1, 255}});
    if constexpr (std::is_same<T, short>::value)
        add({{-2, 15, static_cast<unsigned long long>(-32768ll)},
             {181, 2, 32761},
             {-1, -3, minus1},
             {2, -1, 0}});
    if constexpr (std::is_same<T, unsigned short>::value)
        add({{3, 10, 59049}, {255, 2, 65025}, {65535, 2, 1}});
    if constexpr (std::is_same<T, int>::value)
        add({{16777217, 1, 16777217},
             {3, 19, 1162261467},
             {2147483647, 1, 2147483647},
             {2, 31, 0x80000000ull},
             {-3, 3, static_cast<unsigned long long>(-27ll)},
             {1, -5, 1},
             {-1, -4, 1},
             {-1, -3, minus1},
             {2, -1, 0},
             {0, -1, 0}});
    if constexpr (std::is_same<T, unsigned>::value)
        add({{3, 20, 3486784401ull}, {4294967295ll, 1, 4294967295ull}, {65536, 2, 0}});
    if constexpr (std::is_same<T, long long>::value)
        add({{3, 39, 4052555153018976267ull},
             {3, 40, 12157665459056928801ull},
             {9007199254740993ll, 1, 9007199254740993ull},
             {-2, 63, 0x8000000000000000ull}});
    if constexpr (std::is_same<T, unsigned long long>::value)
        add({{3, 40, 12157665459056928801ull}, {4294967297ll, 2, 8589934593ull}});
    return cases;
}

TEST(ElementwiseSemantics, IntegerPowersAreExactAndWrapAsTheTypeDoes) {
    Batch batch;
    forTypes<unsigned char, short, unsigned short, int, unsigned, long long, unsigned long long>(
        [&](auto tag) {
            using T = decltype(tag);
            std::vector<T> base, exponent, expected;
            for (const PowerCase &c : powerCases<T>()) {
                base.push_back(static_cast<T>(c.base));
                exponent.push_back(static_cast<T>(c.exponent));
                expected.push_back(static_cast<T>(c.result));
            }
            Handle hb = upload(base), he = upload(exponent), p;
            ASSERT_EQ(QL_SUCCESS, ql_pow(p.out(), hb.get(), he.get(), false));
            batch.expect<T>(label<T>("pow"), std::move(p), expected);
        });
    batch.run();
}

// A batched operation of an empty extent and an extent of 1 broadcasts to the
// empty extent, on either side and in any dimension.
TEST(ElementwiseSemantics, EmptyExtentBroadcastStaysEmpty) {
    struct Case {
        ql::dim4 lhs, rhs, out;
    };
    const Case cases[] = {
        {ql::dim4(0, 1, 1, 1), ql::dim4(1, 1, 1, 1), ql::dim4(0, 1, 1, 1)},
        {ql::dim4(1, 1, 1, 1), ql::dim4(0, 1, 1, 1), ql::dim4(0, 1, 1, 1)},
        {ql::dim4(3, 0, 1, 1), ql::dim4(3, 1, 1, 1), ql::dim4(3, 0, 1, 1)},
        {ql::dim4(1, 4, 1, 1), ql::dim4(5, 1, 0, 1), ql::dim4(5, 4, 0, 1)},
    };
    // An empty operand has no data to upload: a handle of its extents.
    const auto operand = [](const ql::dim4 &dims, float value) {
        if (dims.elements() != 0)
            return upload(std::vector<float>(static_cast<size_t>(dims.elements()), value), dims);
        Handle h;
        EXPECT_EQ(QL_SUCCESS, ql_create_handle(h.out(), 4, dims.get(), f32));
        return h;
    };
    for (const Case &c : cases) {
        Handle hl = operand(c.lhs, 2.0f), hr = operand(c.rhs, 3.0f), sum;
        const std::string what = text(c.lhs) + " + " + text(c.rhs);
        ASSERT_EQ(QL_SUCCESS, ql_add(sum.out(), hl.get(), hr.get(), true)) << what;
        EXPECT_EQ(text(c.out), text(dimsOf(sum.get()))) << what;
        EXPECT_TRUE(download<float>(sum.get()).empty()) << what;
    }
}

// The functions composed of a constant and a binary node over an empty
// operand: the constant beside it is empty too, so the result is an empty
// array of the operand's extents (the cases beside not, root and cplx).
TEST(ElementwiseSemantics, ComposedFunctionsOfAnEmptyOperandAreEmpty) {
    using Unary = ql_err (*)(ql_array *, const ql_array);
    const std::pair<const char *, Unary> unaries[] = {
        {"pow2", ql_pow2}, {"factorial", ql_factorial}, {"arg", ql_arg}};
    for (const ql::dim4 &dims : {ql::dim4(0, 1, 1, 1), ql::dim4(3, 0, 2, 1)}) {
        Handle in;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(in.out(), 4, dims.get(), f32));
        for (const auto &[name, fn] : unaries) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, fn(out.out(), in.get())) << name << " of " << text(dims);
            EXPECT_EQ(text(dims), text(dimsOf(out.get()))) << name;
            EXPECT_TRUE(download<float>(out.get()).empty()) << name;
        }
    }
}

// Complex truth values and order over the whole range of the type: tiny and
// huge parts, whose squared magnitude underflows or overflows, and infinity.
template <typename C>
void checkComplexTruthAndOrder(Batch &batch, double tiny, double huge) {
    using R = typename C::value_type;
    const R inf = std::numeric_limits<R>::infinity();
    const std::vector<C> a = {C(tiny, 0), C(huge, 0), C(inf, 0),
                              C(0, tiny), C(0, 0),    C(2 * huge, 0)};
    const std::vector<C> b = {C(2 * tiny, 0), C(2 * huge, 0), C(huge, huge),
                              C(1, 0),        C(tiny, 0),     C(huge, huge)};
    // |a| < |b| for each pair of the rows, from the magnitudes in long double.
    std::vector<char> lt, gt, le, ge, both, either;
    std::vector<C> smaller, larger;
    for (size_t i = 0; i < a.size(); i++) {
        const long double ma = std::hypot((long double)a[i].real(), (long double)a[i].imag());
        const long double mb = std::hypot((long double)b[i].real(), (long double)b[i].imag());
        lt.push_back(ma < mb);
        gt.push_back(ma > mb);
        le.push_back(ma <= mb);
        ge.push_back(ma >= mb);
        const bool na = a[i] != C(0), nb = b[i] != C(0);
        both.push_back(na && nb);
        either.push_back(na || nb);
        smaller.push_back(ma < mb ? a[i] : b[i]);
        larger.push_back(ma > mb ? a[i] : b[i]);
    }
    Handle ha = upload(a), hb = upload(b);
    const auto binary = [&](const char *what, auto fn, auto expected) {
        Handle r;
        ASSERT_EQ(QL_SUCCESS, fn(r.out(), ha.get(), hb.get(), false)) << what;
        batch.expect<typename decltype(expected)::value_type>(label<C>(what), std::move(r),
                                                              expected);
    };
    binary("lt", ql_lt, lt);
    binary("gt", ql_gt, gt);
    binary("le", ql_le, le);
    binary("ge", ql_ge, ge);
    binary("and", ql_and, both);
    binary("or", ql_or, either);
    binary("minof", ql_minof, smaller);
    binary("maxof", ql_maxof, larger);
    std::vector<char> isZero;
    for (const C &v : a) isZero.push_back(v == C(0));
    Handle n;
    ASSERT_EQ(QL_SUCCESS, ql_not(n.out(), ha.get()));
    batch.expect<char>(label<C>("not"), std::move(n), isZero);
    // abs follows hypot: an infinite part gives infinity even beside a NaN.
    const R nan = std::numeric_limits<R>::quiet_NaN();
    const std::vector<C> m = {C(inf, nan), C(nan, -inf),        C(nan, 1),
                              C(3, 4),     C(R(tiny), R(tiny)), C(R(huge), R(huge))};
    std::vector<R> magnitudes;
    for (const C &v : m)
        magnitudes.push_back(R(std::hypot((long double)v.real(), (long double)v.imag())));
    Handle hm = upload(m), ab;
    ASSERT_EQ(QL_SUCCESS, ql_abs(ab.out(), hm.get()));
    batch.expect<R>(label<C>("abs"), std::move(ab), magnitudes, 1e-6);
}

TEST(ElementwiseSemantics, ComplexTruthAndOrderHoldOverTheWholeRange) {
    Batch batch;
    checkComplexTruthAndOrder<cfloat>(batch, 1e-30, 1e20);
    checkComplexTruthAndOrder<cfloat>(batch, 1e-44, 1e37);
    checkComplexTruthAndOrder<cdouble>(batch, 1e-200, 1e200);
    batch.run();
}

// Each part of got within 1e-5 of expected, relative to the larger part of
// expected (a zero part may carry the rounding of the other part).
template <typename C>
void expectRelativelyClose(const C &expected, const C &got, const std::string &what) {
    const auto finitePart = [](double v) { return std::isfinite(v) ? std::fabs(v) : 0.0; };
    const double scale = std::max(finitePart(expected.real()), finitePart(expected.imag()));
    const auto near = [&](double e, double g) {
        if (!std::isfinite(e)) return e == g;  // infinities exact
        return std::fabs(g - e) <= 1e-5 * scale;
    };
    EXPECT_TRUE(near(expected.real(), got.real()) && near(expected.imag(), got.imag()))
        << what << ": got " << show(got) << ", expected " << show(expected);
}

// The squared magnitude of these divisors overflows: the division scales the
// operands first, so the quotients stay finite and exact.
template <typename C>
void checkLargeComplexDivision(double big) {
    const std::vector<C> a = {C(big, big), C(1, 0), C(-big, 0), C(3, -4)};
    const std::vector<C> b = {C(big, big), C(big, big), C(0, big), C(1, 2)};
    const std::vector<C> expected = {C(1, 0), C(0.5 / big, -0.5 / big), C(0, 1), C(-1, -2)};
    Handle ha = upload(a), hb = upload(b), q;
    ASSERT_EQ(QL_SUCCESS, ql_div(q.out(), ha.get(), hb.get(), false));
    const std::vector<C> got = download<C>(q.get());
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); i++)
        expectRelativelyClose(expected[i], got[i],
                              label<C>("div") + ", element " + std::to_string(i));
}

TEST(ElementwiseSemantics, ComplexDivisionByLargeValuesDoesNotOverflow) {
    checkLargeComplexDivision<cfloat>(1e30);
    checkLargeComplexDivision<cdouble>(1e300);
}

// Division by zeros, infinities and subnormal or tiny divisors recovers the
// infinite or zero quotient rather than giving NaN. tiny is a divisor whose
// reciprocal overflows the type; small one whose square underflows.
template <typename C>
void checkSpecialComplexDivision(double tiny, double small) {
    using R = typename C::value_type;
    const R inf = std::numeric_limits<R>::infinity();
    const std::vector<C> a = {C(0, 0), C(1, 0), C(1, 0), C(1, 1), C(inf, 0), C(3, -4)};
    const std::vector<C> b = {C(inf, 0), C(R(tiny), 0), C(R(small), R(small)),
                              C(0, 0),   C(1, 1),       C(1, 2)};
    const std::vector<C> expected = {C(0, 0),     C(inf, 0),    C(R(0.5 / small), R(-0.5 / small)),
                                     C(inf, inf), C(inf, -inf), C(-1, -2)};
    Handle ha = upload(a), hb = upload(b), q;
    ASSERT_EQ(QL_SUCCESS, ql_div(q.out(), ha.get(), hb.get(), false));
    const std::vector<C> got = download<C>(q.get());
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); i++)
        expectRelativelyClose(expected[i], got[i],
                              label<C>("div") + ", " + show(a[i]) + " / " + show(b[i]));
}

TEST(ElementwiseSemantics, ComplexDivisionRecoversInfinitiesAndZeros) {
    checkSpecialComplexDivision<cfloat>(1e-45, 1e-30);
    checkSpecialComplexDivision<cdouble>(5e-324, 1e-300);
}

// The exponential of a complex value with a zero imaginary part is the real
// exponential with that zero (its sign kept) as imaginary part, also where
// exp(x) overflows or x is infinite or NaN; other values follow exp(x) cis(y).
// An infinite real part with an infinite or NaN imaginary part gives C's
// cexp values: a zero for -inf (the imaginary zero with y's sign), +inf and
// NaN for +inf.
template <typename C>
void checkComplexExpOfRealArguments(double overflowing) {
    using R = typename C::value_type;
    const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
    const R big = R(overflowing), pi = R(std::acos(-1.0));
    struct Case {
        C z, expected;
    };
    const Case cases[] = {
        {C(big, 0), C(inf, 0)},
        {C(big, -0.0), C(inf, -0.0)},
        {C(1, 0), C(R(std::exp(1.0)), 0)},
        {C(-2, -0.0), C(R(std::exp(-2.0)), -0.0)},
        {C(inf, 0), C(inf, 0)},
        {C(-inf, 0), C(0, 0)},
        {C(nan, 0), C(nan, 0)},
        {C(big, 1), C(inf, inf)},
        {C(0, pi), std::exp(C(0, pi))},
        {C(R(-0.5), 2), std::exp(C(R(-0.5), 2))},
        {C(-inf, inf), C(0, 0)},
        {C(-inf, -inf), C(0, -0.0)},
        {C(-inf, nan), C(0, 0)},
        {C(inf, inf), C(inf, nan)},
        {C(inf, -inf), C(inf, nan)},
        {C(inf, nan), C(inf, nan)},
        {C(inf, 2), C(-inf, inf)},
        {C(-inf, 2), C(-0.0, 0)},
        {C(1, inf), C(nan, nan)},
    };
    std::vector<C> in;
    for (const Case &c : cases) in.push_back(c.z);
    Handle h = upload(in), e;
    ASSERT_EQ(QL_SUCCESS, ql_exp(e.out(), h.get()));
    const std::vector<C> got = download<C>(e.get());
    ASSERT_EQ(in.size(), got.size());
    const double tol = std::is_same<R, float>::value ? 2e-6 : 1e-14;
    for (size_t i = 0; i < got.size(); i++) {
        const C want = cases[i].expected;
        const std::string what = label<C>("exp") + " of " + show(in[i]) + ": got " + show(got[i]) +
                                 ", expected " + show(want);
        EXPECT_TRUE(close(got[i].real(), want.real(), tol)) << what;
        if (want.imag() == 0) {
            // exactly zero, with the operand's sign
            EXPECT_TRUE(got[i].imag() == 0 &&
                        std::signbit(got[i].imag()) == std::signbit(want.imag()))
                << what;
        } else {
            EXPECT_TRUE(close(got[i].imag(), want.imag(), tol)) << what;
        }
    }
}

TEST(ElementwiseSemantics, ComplexExpOfRealArgumentsKeepsTheZeroImaginaryPart) {
    checkComplexExpOfRealArguments<cfloat>(100);
    checkComplexExpOfRealArguments<cdouble>(1000);
}

// The smaller and the larger of two floating elements follow C's fmin and
// fmax: a NaN beside a number gives the number, NaN only where both are NaN.
template <typename R>
void checkMinofMaxofBesideNaN() {
    const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
    const std::vector<R> a = {nan, 1, nan, -inf, 3, nan};
    const std::vector<R> b = {2, nan, nan, nan, -1, inf};
    Handle ha = upload(a), hb = upload(b), lo, hi;
    ASSERT_EQ(QL_SUCCESS, ql_minof(lo.out(), ha.get(), hb.get(), false));
    ASSERT_EQ(QL_SUCCESS, ql_maxof(hi.out(), ha.get(), hb.get(), false));
    const std::vector<R> gotLo = download<R>(lo.get()), gotHi = download<R>(hi.get());
    ASSERT_EQ(a.size(), gotLo.size());
    ASSERT_EQ(a.size(), gotHi.size());
    for (size_t i = 0; i < a.size(); i++) {
        const std::string what = show(a[i]) + " and " + show(b[i]);
        EXPECT_TRUE(close(gotLo[i], R(std::fmin(a[i], b[i])), 0)) << label<R>("minof") << what;
        EXPECT_TRUE(close(gotHi[i], R(std::fmax(a[i], b[i])), 0)) << label<R>("maxof") << what;
    }
}

TEST(ElementwiseSemantics, MinofAndMaxofGiveTheNumberBesideANaN) {
    checkMinofMaxofBesideNaN<float>();
    checkMinofMaxofBesideNaN<double>();
}

// The phase angle of a real operand is atan2(0, x) in the operand's type: pi
// for negative elements and -0 (3 in an integer type), NaN for NaN. The
// factorial forms x + 1 in the floating working type, so it does not wrap at
// the type's maximum.
TEST(ElementwiseSemantics, ArgOfRealOperandsAndFactorialAtTheMaximum) {
    Batch batch;
    const auto arg = [&](auto values, auto expected, double tol) {
        using T = typename decltype(values)::value_type;
        Handle h = upload(values), r;
        ASSERT_EQ(QL_SUCCESS, ql_arg(r.out(), h.get()));
        batch.expect<T>(label<T>("arg"), std::move(r), expected, tol);
    };
    const float pi = float(M_PI), inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    arg(std::vector<float>{-1, 2, 0, -0.0f, -1e-30f, -inf, inf, 1e-45f, nan},
        std::vector<float>{pi, 0, 0, pi, pi, pi, 0, 0, nan}, 1e-6);
    arg(std::vector<double>{-1, 3, -0.0, std::nan("")},
        std::vector<double>{M_PI, 0, M_PI, std::nan("")}, 1e-15);
    arg(std::vector<int>{-5, 5, 0}, std::vector<int>{3, 0, 0}, 0);
    arg(std::vector<short>{-32768, 32767}, std::vector<short>{3, 0}, 0);
    arg(std::vector<long long>{-1, 1}, std::vector<long long>{3, 0}, 0);
    arg(std::vector<unsigned char>{200, 0}, std::vector<unsigned char>{0, 0}, 0);
    arg(std::vector<unsigned long long>{~0ull, 0}, std::vector<unsigned long long>{0, 0}, 0);
    const auto factorial = [&](auto values, auto expected) {
        using T = typename decltype(values)::value_type;
        Handle h = upload(values), r;
        ASSERT_EQ(QL_SUCCESS, ql_factorial(r.out(), h.get()));
        batch.expect<typename decltype(expected)::value_type>(label<T>("factorial"), std::move(r),
                                                              expected, 1e-5);
    };
    factorial(std::vector<short>{32767, 3}, std::vector<float>{inf, 6});
    factorial(std::vector<unsigned char>{255, 4}, std::vector<float>{inf, 24});
    factorial(std::vector<float>{4}, std::vector<float>{24});
    batch.run();
}

}  // namespace
}  // namespace ewtest
