// The functions that the fused kernels compute with the devices' own math
// functions, at the ends of their ranges and next to them, against the
// host's C library: where the exponentials, the hyperbolic functions, the
// logistic function and the powers overflow and underflow, where tanh and expm1 reach their bounds,
// and the logarithm of the extreme values. The values next to an end are the hard ones: the last
// finite result, the last one before 1 or -1.
#include "elementwise_util.hpp"

#include <cfloat>
#include <cstdint>
#include <complex>
#include <cstring>

namespace ewtest {
namespace {

using UnaryFn = ql_err (*)(ql_array *, const ql_array);

// The values a device may give a few units in the last place off the C
// library, away from the ends of the range.
constexpr int64_t kUlps = 4;

// The position of v among the values of its type (of one sign), so that
// the distance of two positions counts the values between them.
template <typename T>
int64_t position(T v) {
    if constexpr (sizeof(T) == 4) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits & 0x7fffffffu;
    } else {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return static_cast<int64_t>(bits & 0x7fffffffffffffffull);
    }
}

// got stands for want, the C library's value, at the ends of a range: where
// want is NaN, 0, an infinity or one of the function's own bounds (bounds),
// got is exactly it, its sign included; elsewhere got is no end either and
// lies within kUlps values of want.
template <typename T>
::testing::AssertionResult sameAtTheEnds(T got, T want, const std::vector<T> &bounds) {
    const auto isEnd = [&](T v) {
        if (v == 0 || std::isinf(v)) return true;
        for (T b : bounds)
            if (v == b) return true;
        return false;
    };
    const auto fail = [&] {
        return ::testing::AssertionFailure()
               << "got " << show(got) << ", the C library gives " << show(want);
    };
    if (std::isnan(want) || std::isnan(got))
        return std::isnan(want) && std::isnan(got) ? ::testing::AssertionSuccess() : fail();
    if (std::signbit(got) != std::signbit(want)) return fail();
    if (isEnd(want) || isEnd(got)) return got == want ? ::testing::AssertionSuccess() : fail();
    const int64_t apart = position(got) - position(want);
    if (apart > kUlps || apart < -kUlps) return fail() << " (" << apart << " values apart)";
    return ::testing::AssertionSuccess();
}

// The logistic function of the C library's exp: e^x / (1 + e^x) below 0,
// where e^-x may overflow while the value is not yet 0.
double logistic(double x) {
    return x < 0 ? std::exp(x) / (1 + std::exp(x)) : 1 / (1 + std::exp(-x));
}

template <typename T>
struct UnaryLimits {
    const char *name;
    UnaryFn fn;
    T (*ref)(T);
    std::vector<T> x;
    std::vector<T> bounds;  // the function's own bounds besides 0 and the infinities
};

template <typename T>
struct PowLimits {
    T base, exponent;
};

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::vector<UnaryLimits<float>> &floatCases() {
    static const std::vector<UnaryLimits<float>> cases = {
        // 1 from 0x1.205968p+3 on, 1 - 2^-24 from 0x1.0ec57ep+3 on.
        {"tanh",
         ql_tanh,
         [](float x) { return std::tanh(x); },
         {kInfF, -kInfF, 10, 20, -20, FLT_MAX, 0x1.205968p+3f, 0x1.205966p+3f, -0x1.205966p+3f,
          0x1.0ec57ep+3f, 0x1.0ec57cp+3f, 8.8f},
         {1, -1}},
        // The last finite value, the first infinity, the last and the first
        // value below the smallest positive one.
        {"exp",
         ql_exp,
         [](float x) { return std::exp(x); },
         {0x1.62e42ep+6f, 0x1.62e430p+6f, -0x1.9fe368p+6f, -0x1.9fe36ap+6f, kInfF, -kInfF, FLT_MAX,
          -FLT_MAX, -87.3f},
         {}},
        // -1 up to -0x1.154246p+4, -(1 - 2^-24) up to -0x1.03ae5cp+4.
        {"expm1",
         ql_expm1,
         [](float x) { return std::expm1(x); },
         {-kInfF, -20, -0x1.154246p+4f, -0x1.154244p+4f, -17, -0x1.03ae5cp+4f, -0x1.03ae5ap+4f,
          0x1.62e42ep+6f, 0x1.62e430p+6f, kInfF},
         {-1}},
        {"sinh",
         ql_sinh,
         [](float x) { return std::sinh(x); },
         {0x1.65a9f8p+6f, 0x1.65a9fap+6f, -0x1.65a9f8p+6f, -0x1.65a9fap+6f, 89, kInfF, -kInfF},
         {}},
        {"cosh",
         ql_cosh,
         [](float x) { return std::cosh(x); },
         {0x1.65a9f8p+6f, 0x1.65a9fap+6f, -0x1.65a9f8p+6f, -0x1.65a9fap+6f, 89, kInfF, -kInfF},
         {}},
        // The logistic function, e^x / (1 + e^x) below 0 (in double, then
        // rounded): past -88.7, where e^-x overflows, it is e^x, subnormal,
        // down to the last value before 0.
        {"sigmoid",
         ql_sigmoid,
         [](float x) { return float(logistic(double(x))); },
         {kInfF, -kInfF, -89, -88.5f, -87, -95, -103.27f, -103.28f, -103.98f, 0, 5, 100, -FLT_MAX},
         {1}},
        {"log",
         ql_log,
         [](float x) { return std::log(x); },
         {0, -0.0f, kInfF, FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 1, -1, -kInfF},
         {}},
    };
    return cases;
}

const std::vector<UnaryLimits<double>> &doubleCases() {
    static const std::vector<UnaryLimits<double>> cases = {
        // 1 from 0x1.30fc1931f09cap+4 on, 1 - 2^-53 from 0x1.283223f49a1b2p+4 on.
        {"tanh",
         ql_tanh,
         [](double x) { return std::tanh(x); },
         {kInf, -kInf, 20, 30, DBL_MAX, 0x1.30fc1931f09cap+4, 0x1.30fc1931f09c9p+4, 19.06, -19.06,
          18.8, 0x1.283223f49a1b2p+4, 0x1.283223f49a1b1p+4},
         {1, -1}},
        {"exp",
         ql_exp,
         [](double x) { return std::exp(x); },
         {0x1.62e42fefa39efp+9, 0x1.62e42fefa39f0p+9, 709.78271, 709.5, 710, -0x1.74910d52d3051p+9,
          -0x1.74910d52d3052p+9, -708.4, kInf, -kInf, DBL_MAX, -DBL_MAX},
         {}},
        // -1 up to -0x1.2b708872320e2p+5, -(1 - 2^-53) up to -0x1.22a69334db8cap+5.
        {"expm1",
         ql_expm1,
         [](double x) { return std::expm1(x); },
         {-kInf, -40, -0x1.2b708872320e2p+5, -0x1.2b708872320e1p+5, -37, -0x1.22a69334db8cap+5,
          -0x1.22a69334db8c9p+5, 0x1.62e42fefa39efp+9, 0x1.62e42fefa39f0p+9, kInf},
         {-1}},
        {"sinh",
         ql_sinh,
         [](double x) { return std::sinh(x); },
         {0x1.633ce8fb9f87dp+9, 0x1.633ce8fb9f87ep+9, -0x1.633ce8fb9f87dp+9, -0x1.633ce8fb9f87ep+9,
          710.4758, 710.34, 709.5, kInf, -kInf},
         {}},
        {"cosh",
         ql_cosh,
         [](double x) { return std::cosh(x); },
         {0x1.633ce8fb9f87dp+9, 0x1.633ce8fb9f87ep+9, -0x1.633ce8fb9f87dp+9, -0x1.633ce8fb9f87ep+9,
          710.4758, 710.34, 709.5, kInf, -kInf},
         {}},
        // A subnormal past -708.4; past -709.78, where e^-x overflows, e^x,
        // down to the last value before 0 at -745.13.
        {"sigmoid",
         ql_sigmoid,
         [](double x) { return logistic(x); },
         {-709.78271124, -0x1.62e42fefa39efp+9, -0x1.62e42fefa39f0p+9, -709.0, -720, -745.0,
          -745.13, -745.14, -746, 0, 30, 40, kInf, -kInf, -DBL_MAX},
         {1}},
        {"log",
         ql_log,
         [](double x) { return std::log(x); },
         {0, -0.0, kInf, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 1, -1, -kInf},
         {}},
    };
    return cases;
}

// Exact powers at the ends of the range, the results on either side of
// overflow and underflow, and the poles of zero and infinity.
template <typename T>
std::vector<PowLimits<T>> powCases() {
    using L = std::numeric_limits<T>;
    const T inf = L::infinity();
    const T top = T(L::max_exponent - 1), bottom = T(L::min_exponent - L::digits);
    return {{2, top},
            {2, top + 1},
            {-2, top},
            {-2, top + 1},
            {2, bottom},
            {2, bottom - 1},
            {0.5, -bottom},
            {0.5, 1 - bottom},
            {L::max(), 1},
            {L::max(), 2},
            {10, T(L::max_exponent10) + T(0.25)},
            {10, T(L::max_exponent10) + T(0.3)},
            {0, -1},
            {T(-0.0), -1},
            {T(-0.0), -2},
            {inf, -1},
            {-inf, 3},
            {-inf, -3},
            {T(1e-30), 2}};
}

template <typename T>
struct Pending {
    std::string label;
    Handle result;
    std::vector<T> expected;
    std::vector<T> bounds;
};

template <typename T>
void addUnary(std::vector<Pending<T>> &pending, const UnaryLimits<T> &c) {
    Handle in = upload(c.x), out;
    ASSERT_EQ(QL_SUCCESS, c.fn(out.out(), in.get())) << label<T>(c.name);
    std::vector<T> expected;
    for (T x : c.x) expected.push_back(c.ref(x));
    pending.push_back({label<T>(c.name), std::move(out), expected, c.bounds});
}

template <typename T>
void addPow(std::vector<Pending<T>> &pending) {
    std::vector<T> base, exponent, expected;
    for (const PowLimits<T> &c : powCases<T>()) {
        base.push_back(c.base);
        exponent.push_back(c.exponent);
        expected.push_back(std::pow(c.base, c.exponent));
    }
    Handle b = upload(base), e = upload(exponent), out;
    ASSERT_EQ(QL_SUCCESS, ql_pow(out.out(), b.get(), e.get(), false)) << label<T>("pow");
    pending.push_back({label<T>("pow"), std::move(out), expected, {}});
}

// Reads each result (after building every kernel together) and compares it
// with the C library; inputs names the operands of element i.
template <typename T>
void check(std::vector<Pending<T>> &pending,
           const std::function<std::string(size_t, size_t)> &inputs) {
    std::vector<ql_array> handles;
    for (const Pending<T> &p : pending) handles.push_back(p.result.get());
    prebuild(handles);
    for (size_t k = 0; k < pending.size(); k++) {
        const Pending<T> &p = pending[k];
        const std::vector<T> got = download<T>(p.result.get());
        ASSERT_EQ(got.size(), p.expected.size()) << p.label;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_TRUE(sameAtTheEnds(got[i], p.expected[i], p.bounds))
                << p.label << "(" << inputs(k, i) << ")";
    }
}

template <typename T>
void checkLimits(const std::vector<UnaryLimits<T>> &cases) {
    std::vector<Pending<T>> pending;
    for (const UnaryLimits<T> &c : cases) addUnary(pending, c);
    addPow(pending);
    const std::vector<PowLimits<T>> pows = powCases<T>();
    check<T>(pending, [&](size_t k, size_t i) {
        std::ostringstream text;
        text.precision(std::numeric_limits<T>::max_digits10);
        if (k < cases.size())
            text << cases[k].x[i];
        else
            text << pows[i].base << ", " << pows[i].exponent;
        return text.str();
    });
}

// The complex exponential where e^x overflows (or nearly) but a part of the
// result does not: each part as C's cexp gives it, the ends exactly. Among
// the points: real parts between the ends of the scaled range, and
// subnormal imaginary parts, whose sine keeps its places only when scaled
// before the product.
template <typename T>
void checkComplexExp(const std::vector<std::complex<T>> &z) {
    Handle in = upload(z), out;
    ASSERT_EQ(QL_SUCCESS, ql_exp(out.out(), in.get()));
    const std::vector<std::complex<T>> got = download<std::complex<T>>(out.get());
    ASSERT_EQ(z.size(), got.size());
    for (size_t i = 0; i < z.size(); i++) {
        const std::complex<T> want = std::exp(z[i]);
        EXPECT_TRUE(sameAtTheEnds(got[i].real(), want.real(), {})) << "real part of exp" << z[i];
        EXPECT_TRUE(sameAtTheEnds(got[i].imag(), want.imag(), {}))
            << "imaginary part of exp" << z[i];
    }
}

TEST(ElementwiseLimits, ComplexExpNearOverflow) {
    using cf = std::complex<float>;
    using cd = std::complex<double>;
    const float piF = 3.14159274f;
    checkComplexExp<float>({cf(89, 1), cf(89, piF), cf(89, -piF / 2), cf(0x1.62e42ep+6f, 0),
                            cf(0x1.62e430p+6f, 0), cf(100, 1e-10f), cf(88.5f, 0.5f), cf(200, 1),
                            cf(87, 1), cf(-80, 1), cf(kInfF, 1), cf(-kInfF, 2), cf(160, 1e-35f),
                            cf(190, 7 * FLT_TRUE_MIN), cf(100, 1e-40f), cf(150, -FLT_TRUE_MIN),
                            cf(120, 1.5f)});
    const double pi = 3.141592653589793;
    checkComplexExp<double>({cd(710, 1.2), cd(710, pi), cd(710, -pi / 2),
                             cd(0x1.62e42fefa39efp+9, 0), cd(0x1.62e42fefa39efp+9, 1),
                             cd(0x1.62e42fefa39f0p+9, 0), cd(1400, 1e-300), cd(709.5, 0.25),
                             cd(2000, 1), cd(700, 1), cd(-800, 1), cd(kInf, 1), cd(-kInf, 2),
                             cd(709.85, 1.5), cd(1000, DBL_TRUE_MIN), cd(1000, 1e-310),
                             cd(800, -3 * DBL_TRUE_MIN), cd(1100, 1.5)});
}

TEST(ElementwiseLimits, SinglePrecision) { checkLimits(floatCases()); }

TEST(ElementwiseLimits, DoublePrecision) { checkLimits(doubleCases()); }

}  // namespace
}  // namespace ewtest
