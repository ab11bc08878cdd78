// Host arithmetic of the complex scalar types. Every step is one rounded
// operation of the working precision; nothing is fused.
#include <ql/complex.hpp>

#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

namespace ql {

namespace {

// Gives the templates below the type of the parts, so that each intermediate stored as R is
// rounded to working precision. Only the two specialisations are defined; another C fails to
// compile.
template <typename C>
struct Real;
template <>
struct Real<ql_cfloat> {
    using type = float;
};
template <>
struct Real<ql_cdouble> {
    using type = double;
};

template <typename C>
C add(const C &a, const C &b) {
    return C(a.real + b.real, a.imag + b.imag);
}
template <typename C>
C sub(const C &a, const C &b) {
    return C(a.real - b.real, a.imag - b.imag);
}

// No step restores infinities after the products: (inf, 0) * (1, 0) gives (inf, NaN), because inf
// * 0 enters the imaginary sum.
template <typename C>
C mul(const C &a, const C &b) {
    using R = typename Real<C>::type;
    // Each product rounded on its own before the sum.
    const R rr = a.real * b.real;
    const R ii = a.imag * b.imag;
    const R ri = a.real * b.imag;
    const R ir = a.imag * b.real;
    return C(rr - ii, ri + ir);
}

// Smith's division; a zero or NaN denominator gives (NaN, NaN), never an
// infinity.
template <typename C>
C div(const C &n, const C &d) {
    using R = typename Real<C>::type;
    const R nan = std::numeric_limits<R>::quiet_NaN();
    if (std::isnan(d.real) || std::isnan(d.imag)) return C(nan, nan);
    // Dividing by the larger part keeps |r| at most 1 and avoids squaring d. For (1, 2) / (4, 2):
    // r = 0.5, s = 4 + 1 = 5, and the result is ((1 + 1) / 5, (2 - 0.5) / 5) = (0.4, 0.3).
    if (std::fabs(d.imag) < std::fabs(d.real)) {
        const R r = d.imag / d.real;
        const R rd = r * d.imag;
        const R s = d.real + rd;
        if (std::isnan(s) || s == 0) return C(nan, nan);
        const R nir = n.imag * r;
        const R nrr = n.real * r;
        return C((n.real + nir) / s, (n.imag - nrr) / s);
    }
    // Equal magnitudes also come this way, so a zero d.imag means d.real is zero too. The test has
    // to precede the division by d.imag.
    if (d.imag == 0) return C(nan, nan);
    const R r = d.real / d.imag;
    const R rd = r * d.real;
    const R s = d.imag + rd;
    // Two infinite parts make r = inf / inf, a NaN that reaches s and is caught here.
    if (std::isnan(s) || s == 0) return C(nan, nan);
    const R nrr = n.real * r;
    const R nir = n.imag * r;
    return C((nrr + n.imag) / s, (nir - n.real) / s);
}

template <typename R>
struct AbsConstants;
template <>
struct AbsConstants<float> {
    static constexpr float root2 = 1.41421354f;
    static constexpr float low = 1.43412521e-07f;
};
template <>
struct AbsConstants<double> {
    static constexpr double root2 = 1.4142135623730951;
    static constexpr double low = 1.434125237597392e-07;
};

// The magnitude, scaled by a power of two so that no step overflows or
// underflows for finite parts; returns m and the exponent e of m * 2^e.
template <typename R>
R magnitude(R x, R y, int &e) {
    using K = AbsConstants<R>;
    const R high = static_cast<R>(10125945.0 / 4194304.0);
    e = 0;
    R a = std::fabs(x), b = std::fabs(y);
    if (a < b) std::swap(a, b);
    if (a == 0) return 0;
    // A quarter of the larger part leaves room for a result of up to sqrt(2) * a; small values are
    // raised by 4 instead. The caller undoes the factor through e.
    if (a >= 1) {
        e = 2;
        a *= R(0.25);
        b *= R(0.25);
    } else {
        e = -2;
        a *= R(4);
        b *= R(4);
    }
    const R t = a - b;
    // True when b is zero or too small to change a. Testing it first keeps b = 0 out of the
    // divisions below and bounds q, so that q * q cannot overflow.
    if (t == a) return a;
    // With a > 2b, the excess of the magnitude over a is b / (sqrt(q * q + 1) + q), which avoids
    // subtracting two close numbers.
    if (b < t) {
        const R q = a / b;
        return a + b / (std::sqrt(q * q + 1) + q);
    }
    // Here b <= a <= 2b, and s builds up the same divisor from q = a / b - 1. The constants high +
    // low stand for 1 + sqrt(2), added smallest first to keep the low bits. For parts 3 and 4: a =
    // 1, b = 0.75, q = 1/3, s = 3, so the result is 1.25 with e = 2, which is 5.
    const R q = t / b;
    const R r = (q + 2) * q;
    R s = r / (std::sqrt(r + 2) + K::root2);
    s = s + K::low;
    s = s + q;
    s = s + high;
    return a + b / s;
}

// Filters out what magnitude cannot take. Infinity is tested first, so (NaN, inf) has magnitude
// infinity; out is written only when the result is true.
template <typename R>
bool special(R x, R y, R &out) {
    if (std::isinf(x) || std::isinf(y)) {
        out = std::numeric_limits<R>::infinity();
        return true;
    }
    if (std::isnan(x)) {
        out = x;
        return true;
    }
    if (std::isnan(y)) {
        out = y;
        return true;
    }
    return false;
}

}  // namespace

float real(ql_cfloat val) { return val.real; }
double real(ql_cdouble val) { return val.real; }
float imag(ql_cfloat val) { return val.imag; }
double imag(ql_cdouble val) { return val.imag; }

float abs(const ql_cfloat &val) {
    float out;
    if (special(val.real, val.imag, out)) return out;
    int e;
    const float m = magnitude(val.real, val.imag, e);
    // The double holds m * 2^e exactly, so the cast back to float is the only rounding of this
    // step.
    return static_cast<float>(std::ldexp(static_cast<double>(m), e));
}

double abs(const ql_cdouble &val) {
    double out;
    if (special(val.real, val.imag, out)) return out;
    int e;
    const double m = magnitude(val.real, val.imag, e);
    return std::ldexp(m, e);
}

// Negation flips the sign bit only: +0 becomes -0 and a NaN stays a NaN.
ql_cfloat conj(const ql_cfloat &val) { return ql_cfloat(val.real, -val.imag); }
ql_cdouble conj(const ql_cdouble &val) { return ql_cdouble(val.real, -val.imag); }

static ql_cdouble widen(const ql_cfloat &v) { return ql_cdouble(real(v), imag(v)); }
static ql_cfloat narrowScalar(double v) { return ql_cfloat(static_cast<float>(v), 0.0f); }
static ql_cdouble scalar(double v) { return ql_cdouble(v, 0.0); }

// Mixed complex operands widen to double, but a double scalar beside a ql_cfloat is narrowed to
// float and the result stays ql_cfloat. Scalars become complex values with a zero imaginary part
// and take the full formula, so 2.0 * (inf, 0) has the imaginary part 2 * 0 + 0 * inf = NaN.
#define QL_DEFINE_COMPLEX_OPERATOR(OP, FN)                                                        \
    ql_cfloat operator OP(const ql_cfloat &l, const ql_cfloat &r) { return FN(l, r); }            \
    ql_cdouble operator OP(const ql_cdouble &l, const ql_cdouble &r) { return FN(l, r); }         \
    ql_cdouble operator OP(const ql_cdouble &l, const ql_cfloat &r) { return FN(l, widen(r)); }   \
    ql_cdouble operator OP(const ql_cfloat &l, const ql_cdouble &r) { return FN(widen(l), r); }   \
    ql_cfloat operator OP(const double &l, const ql_cfloat &r) { return FN(narrowScalar(l), r); } \
    ql_cfloat operator OP(const ql_cfloat &l, const double &r) { return FN(l, narrowScalar(r)); } \
    ql_cdouble operator OP(const double &l, const ql_cdouble &r) { return FN(scalar(l), r); }     \
    ql_cdouble operator OP(const ql_cdouble &l, const double &r) { return FN(l, scalar(r)); }
QL_DEFINE_COMPLEX_OPERATOR(+, add)
QL_DEFINE_COMPLEX_OPERATOR(-, sub)
QL_DEFINE_COMPLEX_OPERATOR(*, mul)
QL_DEFINE_COMPLEX_OPERATOR(/, div)
#undef QL_DEFINE_COMPLEX_OPERATOR

bool operator==(const ql_cfloat &l, const ql_cfloat &r) {
    // Plain floating comparison: +0 equals -0, and a value with a NaN part is unequal even to
    // itself.
    return l.real == r.real && l.imag == r.imag;
}
bool operator==(const ql_cdouble &l, const ql_cdouble &r) {
    return l.real == r.real && l.imag == r.imag;
}
bool operator!=(const ql_cfloat &l, const ql_cfloat &r) { return !(l == r); }
bool operator!=(const ql_cdouble &l, const ql_cdouble &r) { return !(l == r); }

std::ostream &operator<<(std::ostream &os, const ql_cfloat &val) {
    return os << "(" << val.real << ", " << val.imag << ")";
}

std::ostream &operator<<(std::ostream &os, const ql_cdouble &val) {
    return os << "(" << val.real << " " << val.imag << ")";
}

// One character is consumed before, between and after the numbers, so "(1, 2)" reads as 1 and 2.
// Failure is reported only through the stream's state.
template <typename C>
static std::istream &readComplex(std::istream &is, C &val) {
    char ch;
    is >> ch;
    is >> val.real;
    is >> ch;
    is >> val.imag;
    is >> ch;
    return is;
}

std::istream &operator>>(std::istream &is, ql_cfloat &val) { return readComplex(is, val); }
std::istream &operator>>(std::istream &is, ql_cdouble &val) { return readComplex(is, val); }

}  // namespace ql
