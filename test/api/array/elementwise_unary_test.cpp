// Values of the one-operand element-wise functions against host references:
// every mathematical function on f32 or f64 (taking turns), integer and b8
// operands through their conversion to f32, the classification tests, the
// exponential, the composed functions and the complex parts.
#include "elementwise_util.hpp"

namespace ewtest {
namespace {

using UnaryFn = ql_err (*)(ql_array *, const ql_array);

// One row of the table: the entry point, a host reference that works in double, the operands and
// the two tolerances. Batch takes a tolerance relative to max(1, |expected|), so 1e-6 on an
// expected value of 0.001 allows an absolute error of 1e-6, and a tolerance of 0 demands equal
// values.
struct MathCase {
    const char *name;
    UnaryFn fn;
    double (*ref)(double);
    std::vector<double> domain;  // operands inside the function's domain
    double tol32, tol64;
};

// std::signbit rather than x < 0: -0.0 has to give 1, and the comparison would give 0 for it.
double sign(double x) { return std::signbit(x) ? 1.0 : 0.0; }
double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Holds exact halves of both signs, which tell the rounding modes apart: -2.5 and 2.5 go to -3 and
// 3 when halves round away from zero, but to -2 and 2 when they round to even.
const std::vector<double> kGeneral = {-3.7, -2.5, -1, -0.3, 0, 0.45, 1.5, 2.5};
// Stays strictly between -1 and 1, since atanh is infinite at both ends.
const std::vector<double> kUnit = {-0.9, -0.5, -0.1, 0, 0.2, 0.6, 0.95, 0.5};
// Zero is left out because the logarithms are -inf there; values below 1 still give negative
// logarithms.
const std::vector<double> kPositive = {0.01, 0.5, 1, 2, 3.5, 10, 100, 1e5};

// Built once, on the first call, and shared by reference afterwards. The position of a case
// decides its type in MathematicalFunctions: even positions run on f32, odd ones on f64, and the
// integer types pick their case by position too. Inserting a case in the middle therefore switches
// the type of those after it, while appending one keeps the present pairing.
const std::vector<MathCase> &mathCases() {
    static const std::vector<MathCase> cases = {
        {"sin", ql_sin, [](double x) { return std::sin(x); }, kGeneral, 1e-6, 1e-14},
        {"cos", ql_cos, [](double x) { return std::cos(x); }, kGeneral, 1e-6, 1e-14},
        {"tan", ql_tan, [](double x) { return std::tan(x); }, kGeneral, 2e-6, 1e-14},
        {"asin", ql_asin, [](double x) { return std::asin(x); }, kUnit, 1e-6, 1e-14},
        {"acos", ql_acos, [](double x) { return std::acos(x); }, kUnit, 1e-6, 1e-14},
        {"atan", ql_atan, [](double x) { return std::atan(x); }, kGeneral, 1e-6, 1e-14},
        {"sinh", ql_sinh, [](double x) { return std::sinh(x); }, kGeneral, 2e-6, 1e-14},
        {"cosh", ql_cosh, [](double x) { return std::cosh(x); }, kGeneral, 2e-6, 1e-14},
        {"tanh", ql_tanh, [](double x) { return std::tanh(x); }, kGeneral, 1e-6, 1e-14},
        {"asinh", ql_asinh, [](double x) { return std::asinh(x); }, kGeneral, 1e-6, 1e-14},
        {"acosh",
         ql_acosh,
         [](double x) { return std::acosh(x); },
         {1, 1.5, 2, 3.5, 10, 100, 1.01, 7},
         1e-6,
         1e-14},
        {"atanh", ql_atanh, [](double x) { return std::atanh(x); }, kUnit, 1e-6, 1e-14},
        {"expm1", ql_expm1, [](double x) { return std::expm1(x); }, kGeneral, 1e-6, 1e-14},
        {"erf", ql_erf, [](double x) { return std::erf(x); }, kGeneral, 1e-6, 1e-14},
        {"erfc", ql_erfc, [](double x) { return std::erfc(x); }, kGeneral, 1e-5, 1e-13},
        {"log", ql_log, [](double x) { return std::log(x); }, kPositive, 1e-6, 1e-14},
        {"log10", ql_log10, [](double x) { return std::log10(x); }, kPositive, 1e-6, 1e-14},
        {"log1p",
         ql_log1p,
         [](double x) { return std::log1p(x); },
         {-0.5, -0.1, 0, 0.001, 1, 10, 100, 2},
         1e-6,
         1e-14},
        {"log2", ql_log2, [](double x) { return std::log2(x); }, kPositive, 1e-6, 1e-14},
        {"sqrt", ql_sqrt, [](double x) { return std::sqrt(x); }, kPositive, 1e-6, 1e-14},
        {"cbrt", ql_cbrt, [](double x) { return std::cbrt(x); }, kGeneral, 1e-6, 1e-14},
        {"floor", ql_floor, [](double x) { return std::floor(x); }, kGeneral, 0, 0},
        {"ceil", ql_ceil, [](double x) { return std::ceil(x); }, kGeneral, 0, 0},
        // Halves round away from zero.
        {"round", ql_round, [](double x) { return std::round(x); }, kGeneral, 0, 0},
        {"trunc", ql_trunc, [](double x) { return std::trunc(x); }, kGeneral, 0, 0},
        // 1 where the sign bit is set, else 0.
        {"sign", ql_sign, sign, {-3.7, -0.0, 0, 2, -1e-30, 1e30, -5, 7}, 0, 0},
        {"tgamma",
         ql_tgamma,
         [](double x) { return std::tgamma(x); },
         {0.5, 1, 1.5, 2.5, 4, 5.5, -0.5, -1.5},
         1e-5,
         1e-13},
        {"lgamma",
         ql_lgamma,
         [](double x) { return std::lgamma(x); },
         {0.5, 1, 1.5, 2.5, 10, 30, -0.5, 100},
         1e-5,
         1e-13},
        {"sigmoid", ql_sigmoid, sigmoid, kGeneral, 1e-6, 1e-14},
    };
    return cases;
}

// The values must fit T: converting a double outside the range of an integer type is undefined in
// C++, and so is converting a NaN to one.
template <typename T>
std::vector<T> cast(const std::vector<double> &v) {
    std::vector<T> out;
    for (double x : v) out.push_back(static_cast<T>(x));
    return out;
}

// The function of operands of type T, computed in the working type W.
template <typename W, typename T>
void expectMath(Batch &batch, const MathCase &c, const std::vector<T> &in) {
    // h is released when this function returns, before run() reads the result, so the result has
    // to keep its operand alive without the handle.
    Handle h = upload(in), out;
    // A failed ASSERT leaves this helper, not the calling test: the case is missing from the batch
    // and the remaining cases still run.
    ASSERT_EQ(QL_SUCCESS, c.fn(out.out(), h.get())) << label<T>(c.name);
    std::vector<W> expected;
    // The operand is rounded to W first, then the reference works in double and its result is
    // rounded once. For an s64 operand the expected value is thus the function of the nearest
    // float, not of the integer itself.
    for (T x : in) expected.push_back(static_cast<W>(c.ref(static_cast<W>(x))));
    // Naming W here also fixes the result type: an s64 operand must give an f32 array, and an f64
    // one would fail.
    batch.expect<W>(label<T>(c.name), std::move(out), expected,
                    std::is_same<W, float>::value ? c.tol32 : c.tol64);
}

TEST(ElementwiseUnary, MathematicalFunctions) {
    Batch batch;
    // No negative values, since half of the integer types are unsigned; all of these fit the
    // narrowest type.
    const std::vector<double> small = {0, 1, 2, 3, 4, 5, 9, 10};
    for (size_t i = 0; i < mathCases().size(); i++) {
        const MathCase &c = mathCases()[i];
        // Alternating the types halves the number of kernels to build, at the price that a
        // function meets just one of the two floating types here.
        if (i % 2 == 0)
            expectMath<float>(batch, c, cast<float>(c.domain));
        else
            expectMath<double>(batch, c, cast<double>(c.domain));
    }
    // Integer and b8 operands are converted to f32, 64-bit ones included.
    size_t i = 0;
    forTypes<EWTEST_INTEGER_TYPES>([&](auto tag) {
        using T = decltype(tag);
        // i advances once per type and the case by three: char takes case 0 (sin), unsigned char
        // case 3 (asin), and unsigned long long, the eighth type, case 21 (floor). Some operands
        // fall outside a domain, such as asin(2) or log(0). Both sides then give NaN or -inf,
        // which close() accepts when they match.
        const MathCase &c = mathCases()[(3 * i++) % mathCases().size()];
        // b8 holds truth values, so it takes just 0 and 1. The operands of the other types convert
        // to f32 exactly.
        expectMath<float>(batch, c,
                          std::is_same<T, char>::value ? cast<T>({0, 1, 1, 0}) : cast<T>(small));
    });
    // The comparisons happen here: a batch that goes out of scope without run() checks nothing.
    batch.run();
}

// sign tests the sign bit: -0, a NaN with the sign bit, -inf and tiny
// negative values (a subnormal in f32) give 1 like other negative values;
// +0, a NaN without the sign bit and +inf give 0.
TEST(ElementwiseUnary, SignTestsTheSignBit) {
    Batch batch;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // copysign sets the sign bit of the NaNs explicitly, because the sign of quiet_NaN() is not
    // something to rely on.
    const std::vector<double> in = {
        std::copysign(nan, -1.0), std::copysign(nan, 1.0), -0.0, 0.0, -inf, inf, -1e-300, 3};
    const std::vector<double> want = {1, 0, 1, 0, 1, 0, 1, 0};
    std::vector<float> in32 = cast<float>(in);
    // -1e-300 is too small for a float and became -0 in the cast. The smallest subnormal takes its
    // place, so that element 6 tests a non-zero negative value in f32 as well.
    in32[6] = -std::numeric_limits<float>::denorm_min();
    Handle f = upload(in32), fo, d = upload(in), dout;
    ASSERT_EQ(QL_SUCCESS, ql_sign(fo.out(), f.get()));
    batch.expect<float>("sign on f32", std::move(fo), cast<float>(want));
    ASSERT_EQ(QL_SUCCESS, ql_sign(dout.out(), d.get()));
    batch.expect<double>("sign on f64", std::move(dout), want);
    batch.run();
}

TEST(ElementwiseUnary, ClassificationOfEveryType) {
    Batch batch;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // sampled() gives test k the six types that start at order[6 * k % 12]. Reordering this list
    // or changing the 6 moves types from one test to another.
    const std::vector<ql_dtype> order = {f32, f64, c32, c64, b8, u8, s16, u16, s32, u32, s64, u64};
    const std::pair<const char *, UnaryFn> tests[] = {
        {"iszero", ql_iszero}, {"isinf", ql_isinf}, {"isnan", ql_isnan}};
    forTypes<EWTEST_ALL_TYPES>([&](auto tag) {
        using T = decltype(tag);
        std::vector<T> in;
        // if constexpr keeps the NaN and infinite values out of the integer instantiations, where
        // their conversion would be undefined.
        if constexpr (isComplex<T>())
            in = {T(0, 0),   T(0, 1),     T(1, 0),    T(nan, 0),
                  T(0, nan), T(inf, nan), T(0, -inf), T(2, 3)};
        else if constexpr (std::is_floating_point<T>::value)
            in = cast<T>({0, -0.0, 1, nan, inf, -inf, 5, 1e-30});
        else
            in = cast<T>({0, 1, 1, 5, 0, 7, 0, 3});
        for (size_t k = 0; k < 3; k++) {
            if (!sampled(dtypeOf<T>(), order, k, 6)) continue;
            // char is the host type of b8, the type a classification must return. It is compared
            // exactly, so a true result has to be stored as 1 and not as some other non-zero
            // value.
            std::vector<char> expected;
            for (T x : in) {
                bool r;
                if constexpr (isComplex<T>()) {
                    const auto re = x.real(), im = x.imag();
                    // A complex value is zero when both parts are, but infinite or NaN when either
                    // part is: (0, 1) is not zero, and (inf, nan) counts as infinite and as NaN.
                    r = k == 0   ? (re == 0 && im == 0)
                        : k == 1 ? (std::isinf(re) || std::isinf(im))
                                 : (std::isnan(re) || std::isnan(im));
                } else {
                    // Small integers convert to double exactly, so one set of tests serves all
                    // real types. -0.0 equals 0 and counts as zero; 1e-30 is non-zero in f32 too.
                    const double v = static_cast<double>(x);
                    r = k == 0 ? v == 0 : k == 1 ? std::isinf(v) : std::isnan(v);
                }
                expected.push_back(r);
            }
            Handle h = upload(in), out;
            ASSERT_EQ(QL_SUCCESS, tests[k].second(out.out(), h.get()));
            batch.expect<char>(label<T>(tests[k].first), std::move(out), expected);
        }
    });
    batch.run();
}

TEST(ElementwiseUnary, ExponentialOfRealAndComplexOperands) {
    Batch batch;
    const double pi = std::acos(-1.0);
    Handle f = upload<float>({0, 1, -2.5}), fo;
    ASSERT_EQ(QL_SUCCESS, ql_exp(fo.out(), f.get()));
    batch.expect<float>("exp on f32", std::move(fo), {1, std::exp(1.0f), std::exp(-2.5f)}, 1e-6);
    // An integer operand gives an f32 exponential, hence the float expected values.
    Handle s = upload<int>({0, 3}), so;
    ASSERT_EQ(QL_SUCCESS, ql_exp(so.out(), s.get()));
    batch.expect<float>("exp on s32", std::move(so), {1, std::exp(3.0f)}, 1e-6);
    // exp(i * pi) is -1 with an imaginary part of about 1e-16 on the host. close() judges each
    // part on its own and uses an absolute tolerance below 1, so that rounding residue need not
    // match digit for digit.
    const std::vector<cdouble> zd = {{0, pi}, {1, 0}, {-0.5, 2}};
    Handle d = upload(zd), dout;
    ASSERT_EQ(QL_SUCCESS, ql_exp(dout.out(), d.get()));
    std::vector<cdouble> expd;
    for (cdouble z : zd) expd.push_back(std::exp(z));
    batch.expect<cdouble>("exp on c64", std::move(dout), expd, 1e-14);
    const std::vector<cfloat> zf = {{0, 1}, {2, -3}};
    Handle c = upload(zf), cout;
    ASSERT_EQ(QL_SUCCESS, ql_exp(cout.out(), c.get()));
    batch.expect<cfloat>("exp on c32", std::move(cout), {std::exp(zf[0]), std::exp(zf[1])}, 2e-6);
    batch.run();
}

TEST(ElementwiseUnary, ComposedFunctions) {
    Batch batch;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Handle cz = upload<cfloat>({{0, 1}, {-1, 0}, {1, 1}}), arg;
    ASSERT_EQ(QL_SUCCESS, ql_arg(arg.out(), cz.get()));
    batch.expect<float>("arg on c32", std::move(arg),
                        {float(M_PI / 2), float(M_PI), float(M_PI / 4)}, 1e-6);
    // arg returns the operand's own type, so the angle pi of a negative integer is cut to 3.
    Handle real = upload<int>({-1, 2}), argr;
    ASSERT_EQ(QL_SUCCESS, ql_arg(argr.out(), real.get()));
    batch.expect<int>("arg on s32", std::move(argr), {3, 0});  // pi truncated for -1
    // b8 bytes are truth values, never negative: 255 (0 - 1 in b8) and 128
    // included, every angle is 0.
    Handle bytes = upload<char>({0, 1, char(255), char(128)}), argb;
    ASSERT_EQ(QL_SUCCESS, ql_arg(argb.out(), bytes.get()));
    batch.expect<char>("arg on b8", std::move(argb), {0, 0, 0, 0});
    Handle fact = upload<float>({0, 1, 4, 5}), fo;
    ASSERT_EQ(QL_SUCCESS, ql_factorial(fo.out(), fact.get()));
    batch.expect<float>("factorial on f32", std::move(fo), {1, 1, 24, 120}, 1e-5);
    // The result is f32, so 6! = 720 need not fit in the operand's u8.
    Handle fu = upload<unsigned char>({3, 6}), fuo;
    ASSERT_EQ(QL_SUCCESS, ql_factorial(fuo.out(), fu.get()));
    batch.expect<float>("factorial on u8", std::move(fuo), {6, 720}, 1e-5);
    // NaN is not equal to zero and so counts as true: its negation is 0. The result is b8 whatever
    // the operand type.
    Handle n = upload<float>({0, 2, float(nan)}), no;
    ASSERT_EQ(QL_SUCCESS, ql_not(no.out(), n.get()));
    batch.expect<char>("not on f32", std::move(no), {1, 0, 0});
    Handle nb = upload<char>({0, 1}), nbo;
    ASSERT_EQ(QL_SUCCESS, ql_not(nbo.out(), nb.get()));
    batch.expect<char>("not on b8", std::move(nbo), {1, 0});
    Handle p = upload<double>({0, 3, -1}), po;
    ASSERT_EQ(QL_SUCCESS, ql_pow2(po.out(), p.get()));
    batch.expect<double>("pow2 on f64", std::move(po), {1, 8, 0.5}, 1e-15);
    // Unlike exp, pow2 keeps an integer type: 2^10 = 1024 comes back as s16 and must match
    // exactly.
    Handle ps = upload<short>({0, 5, 10}), pso;
    ASSERT_EQ(QL_SUCCESS, ql_pow2(pso.out(), ps.get()));
    batch.expect<short>("pow2 on s16", std::move(pso), {1, 32, 1024});
    batch.run();
}

TEST(ElementwiseUnary, ComplexParts) {
    Batch batch;
    const std::vector<cfloat> zf = {{3, -4}, {-1.5, 2}, {0, 0}};
    // The squares, 1e200 each, still fit in a double; MagnitudeOfLargeAndTinyComplexValues covers
    // those that do not.
    const std::vector<cdouble> zd = {{1e100, 1e100}, {-2, 0.5}};
    Handle f = upload(zf), d = upload(zd);
    Handle re, im, cj, ab, abd, imd;
    ASSERT_EQ(QL_SUCCESS, ql_real(re.out(), f.get()));
    ASSERT_EQ(QL_SUCCESS, ql_imag(im.out(), f.get()));
    ASSERT_EQ(QL_SUCCESS, ql_conjg(cj.out(), f.get()));
    ASSERT_EQ(QL_SUCCESS, ql_abs(ab.out(), f.get()));
    ASSERT_EQ(QL_SUCCESS, ql_abs(abd.out(), d.get()));
    ASSERT_EQ(QL_SUCCESS, ql_imag(imd.out(), d.get()));
    batch.expect<float>("real on c32", std::move(re), {3, -1.5, 0});
    batch.expect<float>("imag on c32", std::move(im), {-4, 2, 0});
    batch.expect<cfloat>("conjg on c32", std::move(cj), {{3, 4}, {-1.5, -2}, {0, -0.0f}});
    batch.expect<float>("abs on c32", std::move(ab), {5, 2.5, 0}, 1e-6);
    batch.expect<double>("abs on c64", std::move(abd),
                         {std::hypot(1e100, 1e100), std::hypot(2, 0.5)}, 1e-14);
    batch.expect<double>("imag on c64", std::move(imd), {1e100, 0.5});
    // Real operands: abs in f32 for integers and b8, parts of their own type.
    Handle u = upload<unsigned char>({0, 200}), ua, ur, ui;
    ASSERT_EQ(QL_SUCCESS, ql_abs(ua.out(), u.get()));
    ASSERT_EQ(QL_SUCCESS, ql_real(ur.out(), u.get()));
    ASSERT_EQ(QL_SUCCESS, ql_imag(ui.out(), u.get()));
    batch.expect<float>("abs on u8", std::move(ua), {0, 200});
    batch.expect<unsigned char>("real on u8", std::move(ur), {0, 200});
    batch.expect<unsigned char>("imag on u8", std::move(ui), {0, 0});
    Handle s = upload<int>({-7, 3}), sa;
    ASSERT_EQ(QL_SUCCESS, ql_abs(sa.out(), s.get()));
    batch.expect<float>("abs on s32", std::move(sa), {7, 3});
    // A real f64 operand becomes c64, with its value as the real part and 0 as the imaginary part.
    Handle x = upload<double>({-2.5, 0.5}), xc;
    ASSERT_EQ(QL_SUCCESS, ql_cplx(xc.out(), x.get()));
    batch.expect<cdouble>("cplx on f64", std::move(xc), {{-2.5, 0}, {0.5, 0}});
    batch.run();
}

// The magnitude neither overflows nor underflows where the squares would.
TEST(ElementwiseUnary, MagnitudeOfLargeAndTinyComplexValues) {
    Batch batch;
    // 1e200 squared is 1e400, past the largest double of about 1.8e308, so sqrt(re * re + im * im)
    // would give inf. The second value is a 3-4-5 triangle, whose squares (9e320 and 16e320)
    // overflow as well while the magnitude is 5e160.
    const std::vector<cdouble> z = {{1e200, 1e200}, {3e160, 4e160}};
    Handle h = upload(z), out;
    ASSERT_EQ(QL_SUCCESS, ql_abs(out.out(), h.get()));
    batch.expect<double>("abs on c64", std::move(out), {std::hypot(1e200, 1e200), 5e160}, 1e-14);
    batch.run();
}

}  // namespace
}  // namespace ewtest
