// Operation library of the fused element-wise kernels. Every generated JIT
// program starts with the shared scalar operations (jit/scalar_ops.h of the
// backend sources), the element conversions (convert.cl) and this text; each statement of a
// generated kernel names one entry here (or an OpenCL C built-in) applied to its children's values.

// The language pieces the shared scalar operations use.
#define QL_DEVICE_OP __attribute__((overloadable))
#define QL_ULONG ulong
#define QL_CPLX(C, re, im) ((C)((re), (im)))
#define m_fabs fabs
#define m_logb logb
#define m_fmax fmax
#define m_copysign copysign
#define m_ldexp ldexp
#define m_exp exp
#define m_cos cos
#define m_sin sin
QL_DEFINE_INTEGER_OPS(char, uchar)
QL_DEFINE_INTEGER_OPS(uchar, uchar)
QL_DEFINE_INTEGER_OPS(short, ushort)
QL_DEFINE_INTEGER_OPS(ushort, ushort)
QL_DEFINE_INTEGER_OPS(int, uint)
QL_DEFINE_INTEGER_OPS(uint, uint)
QL_DEFINE_INTEGER_OPS(long, ulong)
QL_DEFINE_INTEGER_OPS(ulong, ulong)
QL_DEFINE_COMPLEX_TRUTH(float2)
QL_DEFINE_COMPLEX_ARITH(float2, float)
QL_DEFINE_COMPLEX_EXP_OF(float2, float, QL_CEXP_FLOAT_TOP)

// Scalar macros. The compiler's headers may define sign as a macro already;
// this one takes its place.
#ifdef sign
#undef sign
#endif
#define sign(in) signbit((in))
#define __noop(a) (a)
#define __add(lhs, rhs) (lhs) + (rhs)
#define __sub(lhs, rhs) (lhs) - (rhs)
#define __mul(lhs, rhs) (lhs) * (rhs)
#define __div(lhs, rhs) (lhs) / (rhs)
#define __and(lhs, rhs) (lhs) && (rhs)
#define __or(lhs, rhs) (lhs) || (rhs)
#define __lt(lhs, rhs) (lhs) < (rhs)
#define __gt(lhs, rhs) (lhs) > (rhs)
#define __le(lhs, rhs) (lhs) <= (rhs)
#define __ge(lhs, rhs) (lhs) >= (rhs)
#define __eq(lhs, rhs) (lhs) == (rhs)
#define __neq(lhs, rhs) (lhs) != (rhs)
#define __conj(in) (in)
#define __real(in) (in)
#define __imag(in) (0)
#define __abs(in) abs(in)
#define __abs2(in) (in) * (in)

// Complex parts, magnitudes and the logistic function
#define __crealf(in) ((in).x)
#define __cimagf(in) ((in).y)
#define __cabsf(in) hypot((in).x, (in).y)
#define __creal(in) ((in).x)
#define __cimag(in) ((in).y)
#define __cabs(in) hypot((in).x, (in).y)
// The logistic function through the library's exp, which reaches the end of
// the double range where the device's overflows early. Below -88, where
// e^-x overflows in single precision and e^x is below 2^-126, 1 + e^x is 1
// in either precision and the value is e^x itself, subnormal at the end.
#define __sigmoid(in) ((in) < -88 ? __exp(in) : 1.0 / (1 + __exp(-(in))))

// The exponential and hyperbolic functions at the ends of their ranges, as
// the C library gives them. The device's own functions are accurate inside
// the range but not at its ends: tanh of a float never reaches 1, tanh of a
// double and expm1 reach their bound a little early, exp of a double
// overflows just before the largest finite result, and sinh and cosh of a
// double give NaN just before theirs. Each entry compares its operand with
// the points where the correctly rounded result reaches the bound (or the
// value next to it) and selects around the builtin.

// tanh: +-1 from ONE_FROM on, +-BELOW_ONE (the value next to 1) from
// BELOW_FROM on.
#define QL_DEFINE_TANH(T, ONE_FROM, BELOW_FROM, BELOW_ONE) \
    QL_DEVICE_OP T __tanh(T x) {                           \
        const T a = fabs(x);                               \
        return a >= ONE_FROM     ? copysign((T)1, x)       \
               : a >= BELOW_FROM ? copysign(BELOW_ONE, x)  \
                                 : tanh(x);                \
    }
// expm1: -1 up to MINUS_ONE_TO, ABOVE_MINUS_ONE (the value next to -1) up to
// ABOVE_TO.
#define QL_DEFINE_EXPM1(T, MINUS_ONE_TO, ABOVE_TO, ABOVE_MINUS_ONE)                    \
    QL_DEVICE_OP T __expm1(T x) {                                                      \
        return x <= MINUS_ONE_TO ? (T)-1 : x <= ABOVE_TO ? ABOVE_MINUS_ONE : expm1(x); \
    }
QL_DEFINE_TANH(float, 0x1.205968p+3f, 0x1.0ec57ep+3f, 0x1.fffffep-1f)
QL_DEFINE_EXPM1(float, -0x1.154246p+4f, -0x1.03ae5cp+4f, -0x1.fffffep-1f)
// In single precision the device's exp, sinh and cosh reach the ends as the
// C library does.
QL_DEVICE_OP float __exp(float x) { return exp(x); }
QL_DEVICE_OP float __sinh(float x) { return sinh(x); }
QL_DEVICE_OP float __cosh(float x) { return cosh(x); }

// Single-precision complex arithmetic (x real part, y imaginary part)
float2 __cconjf(float2 in) { return (float2)(in.x, -in.y); }

float2 __caddf(float2 lhs, float2 rhs) { return (float2)(lhs.x + rhs.x, lhs.y + rhs.y); }

float2 __csubf(float2 lhs, float2 rhs) { return (float2)(lhs.x - rhs.x, lhs.y - rhs.y); }

#define __cmulf(lhs, rhs) ql_cmul((lhs), (rhs))

// Complex division as C99 prescribes for its complex types (scalar_ops.h).
#define __cdivf(lhs, rhs) ql_cdiv((lhs), (rhs))

// Complex truth values and comparisons. A value is true when either part is
// not zero; values are ordered by their magnitude through hypot, which
// neither underflows for tiny parts nor overflows for huge ones.
#define __cnz(in) ql_cnonzero(in)
#define __candf(lhs, rhs) (__cnz(lhs) && __cnz(rhs))
#define __cand(lhs, rhs) (__cnz(lhs) && __cnz(rhs))
#define __corf(lhs, rhs) (__cnz(lhs) || __cnz(rhs))
#define __cor(lhs, rhs) (__cnz(lhs) || __cnz(rhs))
#define __ceqf(lhs, rhs) (((lhs).x == (rhs).x) && ((lhs).y == (rhs).y))
#define __cneqf(lhs, rhs) !__ceqf((lhs), (rhs))
#define __cltf(lhs, rhs) (__cabsf(lhs) < __cabsf(rhs))
#define __clef(lhs, rhs) (__cabsf(lhs) <= __cabsf(rhs))
#define __cgtf(lhs, rhs) (__cabsf(lhs) > __cabsf(rhs))
#define __cgef(lhs, rhs) (__cabsf(lhs) >= __cabsf(rhs))
#define __ceq(lhs, rhs) (((lhs).x == (rhs).x) && ((lhs).y == (rhs).y))
#define __cneq(lhs, rhs) !__ceq((lhs), (rhs))
#define __clt(lhs, rhs) (__cabs(lhs) < __cabs(rhs))
#define __cle(lhs, rhs) (__cabs(lhs) <= __cabs(rhs))
#define __cgt(lhs, rhs) (__cabs(lhs) > __cabs(rhs))
#define __cge(lhs, rhs) (__cabs(lhs) >= __cabs(rhs))

// Integer bitwise and arithmetic macros
#define __bitor(lhs, rhs) ((lhs) | (rhs))
#define __bitand(lhs, rhs) ((lhs) & (rhs))
#define __bitxor(lhs, rhs) ((lhs) ^ (rhs))
// A shift count that is negative or not below the operand's width gives 0, or
// the sign fill for a right shift of a signed operand (scalar_ops.h).
#define __bitshiftl(lhs, rhs) ql_shl((lhs), (rhs))
#define __bitshiftr(lhs, rhs) ql_shr((lhs), (rhs))
#define __min(lhs, rhs) ((lhs) < (rhs)) ? (lhs) : (rhs)
#define __max(lhs, rhs) ((lhs) > (rhs)) ? (lhs) : (rhs)
// Integer division, remainder and power, defined for every operand pair
// (scalar_ops.h): a zero divisor gives a quotient of 0 and leaves the
// dividend as the remainder; powers are exact and wrap as the type does.
#define __idiv(lhs, rhs) ql_idiv((lhs), (rhs))
#define __rem(lhs, rhs) ql_irem((lhs), (rhs))
#define __mod(lhs, rhs) ql_irem((lhs), (rhs))
#define __pow(lhs, rhs) ql_ipow((lhs), (rhs))

// Single-precision complex selection and construction
float2 __cminf(float2 lhs, float2 rhs) { return __cabsf(lhs) < __cabsf(rhs) ? lhs : rhs; }

float2 __cmaxf(float2 lhs, float2 rhs) { return __cabsf(lhs) > __cabsf(rhs) ? lhs : rhs; }

float2 __cplx2f(float lhs, float rhs) { return (float2)(lhs, rhs); }

#define __cexpf(z) ql_cexp(z)

// Other macros; the conversions are kernel/convert.cl's.
#define fpow(lhs, rhs) pow((lhs), (rhs))
#define frem(lhs, rhs) remainder((lhs), (rhs))
#define iszero(a) ((a) == 0)

float2 __convert_c2c(float2 in) { return in; }

#ifdef USE_DOUBLE
QL_DEFINE_COMPLEX_TRUTH(double2)
QL_DEFINE_COMPLEX_ARITH(double2, double)
QL_DEFINE_COMPLEX_EXP_OF(double2, double, QL_CEXP_DOUBLE_TOP)

// Double-precision complex arithmetic, selection and conversions
double2 __cconj(double2 in) { return (double2)(in.x, -in.y); }

double2 __cadd(double2 lhs, double2 rhs) { return (double2)(lhs.x + rhs.x, lhs.y + rhs.y); }

double2 __csub(double2 lhs, double2 rhs) { return (double2)(lhs.x - rhs.x, lhs.y - rhs.y); }

#define __cmul(lhs, rhs) ql_cmul((lhs), (rhs))

#define __cdiv(lhs, rhs) ql_cdiv((lhs), (rhs))

double2 __cmin(double2 lhs, double2 rhs) { return __cabs(lhs) < __cabs(rhs) ? lhs : rhs; }

double2 __cmax(double2 lhs, double2 rhs) { return __cabs(lhs) > __cabs(rhs) ? lhs : rhs; }

double2 __cplx2(double lhs, double rhs) { return (double2)(lhs, rhs); }

#define __cexp(z) ql_cexp(z)

QL_DEFINE_TANH(double, 0x1.30fc1931f09cap+4, 0x1.283223f49a1b2p+4, 0x1.fffffffffffffp-1)
QL_DEFINE_EXPM1(double, -0x1.2b708872320e2p+5, -0x1.22a69334db8cap+5, -0x1.fffffffffffffp-1)

// Past 709 the device's exp of a double overflows in its own scaling before
// the result does. There e^x is 2^1023 times e^(x - 1023 ln 2): 1023 ln 2 is
// LN2_1023 + LN2_1023_LO, and x - LN2_1023 is exact for x within a factor of
// two of it, so the reduced operand is as accurate as the operand. The
// device's exp is called once, on either operand.
#define QL_LN2_1023 0x1.628b76e3a7b61p+9
#define QL_LN2_1023_LO -0x1.19508762aa710p-45
QL_DEVICE_OP double __exp(double x) {
    const bool top = x > 709.0;
    const double reduced = top ? (x - QL_LN2_1023) - QL_LN2_1023_LO : x;
    return exp(reduced) * (top ? 0x1p1023 : 1.0);
}
// sinh and cosh past 709: e^|x| / 2 (e^-|x| is far below the last place),
// which is 2^1022 times e^(|x| - 1023 ln 2) as in __exp.
double ql_halfExpTop(double a) { return exp((a - QL_LN2_1023) - QL_LN2_1023_LO) * 0x1p1022; }
QL_DEVICE_OP double __sinh(double x) {
    return fabs(x) > 709.0 ? copysign(ql_halfExpTop(fabs(x)), x) : sinh(x);
}
QL_DEVICE_OP double __cosh(double x) { return fabs(x) > 709.0 ? ql_halfExpTop(fabs(x)) : cosh(x); }

double2 __convert_z2z(double2 in) { return in; }
#endif
