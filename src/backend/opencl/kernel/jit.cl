// Operation library of the fused element-wise kernels. Every generated JIT
// program starts with this text; each statement of a generated kernel names
// one entry here (or an OpenCL C built-in) applied to its children's values.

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
#define __sigmoid(in) (1.0/(1 + exp(-(in))))

// Single-precision complex arithmetic (x real part, y imaginary part)
float2 __cconjf(float2 in)
{
    return (float2)(in.x, -in.y);
}

float2 __caddf(float2 lhs, float2 rhs)
{
    return (float2)(lhs.x + rhs.x, lhs.y + rhs.y);
}

float2 __csubf(float2 lhs, float2 rhs)
{
    return (float2)(lhs.x - rhs.x, lhs.y - rhs.y);
}

float2 __cmulf(float2 lhs, float2 rhs)
{
    float2 out;
    out.x = lhs.x * rhs.x - lhs.y * rhs.y;
    out.y = lhs.x * rhs.y + lhs.y * rhs.x;
    return out;
}

// Complex division as C99 prescribes for its complex types: the divisor is
// scaled by a power of two first (so c² + d² neither overflows nor loses
// subnormal divisors), and a NaN quotient is recovered as infinity for a
// zero divisor or an infinite dividend, and as zero for an infinite divisor.
#define QL_CDIV(NAME, C, R)                                                         \
    C NAME(C lhs, C rhs)                                                            \
    {                                                                               \
        R a = lhs.x, b = lhs.y, c = rhs.x, d = rhs.y;                               \
        R logbw = logb(fmax(fabs(c), fabs(d)));                                     \
        int ilogbw = 0;                                                             \
        if (isfinite(logbw)) {                                                      \
            ilogbw = (int)logbw;                                                    \
            c = ldexp(c, -ilogbw);                                                  \
            d = ldexp(d, -ilogbw);                                                  \
        }                                                                           \
        R denom = c * c + d * d;                                                    \
        R x = ldexp((a * c + b * d) / denom, -ilogbw);                              \
        R y = ldexp((b * c - a * d) / denom, -ilogbw);                              \
        if (isnan(x) && isnan(y)) {                                                 \
            if (denom == (R)0 && (!isnan(a) || !isnan(b))) {                        \
                x = copysign((R)INFINITY, c) * a;                                   \
                y = copysign((R)INFINITY, c) * b;                                   \
            } else if ((isinf(a) || isinf(b)) && isfinite(c) && isfinite(d)) {      \
                a = copysign(isinf(a) ? (R)1 : (R)0, a);                            \
                b = copysign(isinf(b) ? (R)1 : (R)0, b);                            \
                x = (R)INFINITY * (a * c + b * d);                                  \
                y = (R)INFINITY * (b * c - a * d);                                  \
            } else if (isinf(logbw) && logbw > (R)0 && isfinite(a) && isfinite(b)) { \
                c = copysign(isinf(c) ? (R)1 : (R)0, c);                            \
                d = copysign(isinf(d) ? (R)1 : (R)0, d);                            \
                x = (R)0 * (a * c + b * d);                                         \
                y = (R)0 * (b * c - a * d);                                         \
            }                                                                       \
        }                                                                           \
        return (C)(x, y);                                                           \
    }
QL_CDIV(__cdivf, float2, float)

// Complex truth values and comparisons. A value is true when either part is
// not zero; values are ordered by their magnitude through hypot, which
// neither underflows for tiny parts nor overflows for huge ones.
#define __cnz(in) ((in).x != 0 || (in).y != 0)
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
// A shift count that is negative or not below the operand's width gives 0, and
// the sign fill for a right shift of a signed operand (two shifts within the
// width leave -1 or 0 for signed values and 0 for unsigned ones).
#define __bitshiftl(lhs, rhs) (((ulong)(rhs) < 8 * sizeof(lhs)) ? ((lhs) << (rhs)) : 0)
#define __bitshiftr(lhs, rhs) (((ulong)(rhs) < 8 * sizeof(lhs)) ? ((lhs) >> (rhs)) : (((lhs) >> (8 * sizeof(lhs) - 1)) >> 1))
#define __min(lhs, rhs) ((lhs) < (rhs)) ? (lhs) : (rhs)
#define __max(lhs, rhs) ((lhs) > (rhs)) ? (lhs) : (rhs)
// Integer division and remainder, defined for every operand pair: a zero
// divisor gives a quotient of 0 and leaves the dividend as the remainder; a
// signed divisor of -1 gives the negated dividend (the most negative value
// wraps to itself) and a remainder of 0. Only a signed divisor can be below 0.
#define __idiv(lhs, rhs) ((rhs) == 0 ? 0 : ((rhs) < 0 && (rhs) == -1) ? -(lhs) : (lhs) / (rhs))
#define __rem(lhs, rhs) ((rhs) == 0 ? (lhs) : ((rhs) < 0 && (rhs) == -1) ? 0 : (lhs) % (rhs))
#define __mod(lhs, rhs) __rem((lhs), (rhs))
// Integer power, exact by repeated squaring in the unsigned type (so that it
// wraps as the type does). A negative exponent gives the truncated reciprocal
// power: 1 for a base of 1, +-1 for a base of -1 and 0 otherwise.
#define QL_INT_POW(T, U)                                                   \
    T __attribute__((overloadable)) __pow(T a, T b)                        \
    {                                                                      \
        if (b < (T)0) return a == (T)1 ? (T)1 : a == (T)-1 ? ((b & 1) ? (T)-1 : (T)1) : (T)0; \
        U e = (U)b, result = 1, base = (U)a;                               \
        while (e != 0) {                                                   \
            if (e & 1) result = (U)((ulong)result * base);                   \
            e >>= 1;                                                       \
            if (e != 0) base = (U)((ulong)base * base);                     \
        }                                                                  \
        return (T)result;                                                  \
    }
QL_INT_POW(char, uchar)
QL_INT_POW(uchar, uchar)
QL_INT_POW(short, ushort)
QL_INT_POW(ushort, ushort)
QL_INT_POW(int, uint)
QL_INT_POW(uint, uint)
QL_INT_POW(long, ulong)
QL_INT_POW(ulong, ulong)
#undef QL_INT_POW

// Single-precision complex selection and construction
float2 __cminf(float2 lhs, float2 rhs)
{
    return __cabsf(lhs) < __cabsf(rhs) ? lhs : rhs;
}

float2 __cmaxf(float2 lhs, float2 rhs)
{
    return __cabsf(lhs) > __cabsf(rhs) ? lhs : rhs;
}

float2 __cplx2f(float lhs, float rhs)
{
    return (float2)(lhs, rhs);
}

// exp(x + iy) = exp(x) (cos y + i sin y). A zero imaginary part is kept as it
// is: exp(x) may be infinite, and infinity times sin(0) would give NaN.
#define QL_CEXP(NAME, C, R)                                                         \
    C NAME(C z)                                                                     \
    {                                                                               \
        R e = exp(z.x);                                                             \
        if (z.y == (R)0) return (C)(e, z.y);                                        \
        return (C)(e * cos(z.y), e * sin(z.y));                                     \
    }
QL_CEXP(__cexpf, float2, float)

float2 __convert_cfloat(float in)
{
    return (float2)(in, 0.0f);
}

// Conversions and other macros. A value converts to b8 as 1 when it is
// non-zero (a NaN included) and 0 otherwise, with no narrowing first.
#define __convert_char(val) (char)((val) != 0)
// Floating values convert to integers by truncation with saturation, NaN
// giving 0; 8- and 16-bit targets saturate at the 32-bit range and keep the
// low bits.
#define __convert_uchar_rtz(val) ((uchar)convert_uint_sat_rtz(val))
#define __convert_short_rtz(val) ((short)convert_int_sat_rtz(val))
#define __convert_ushort_rtz(val) ((ushort)convert_uint_sat_rtz(val))
#define fpow(lhs, rhs) pow((lhs), (rhs))
#define frem(lhs, rhs) remainder((lhs), (rhs))
#define iszero(a) ((a) == 0)

float2 __convert_c2c(float2 in)
{
    return in;
}

#ifdef USE_DOUBLE
// Double-precision complex arithmetic, selection and conversions
float2 __convert_z2c(double2 in)
{
    return (float2)((float)in.x, (float)in.y);
}

double2 __cconj(double2 in)
{
    return (double2)(in.x, -in.y);
}

double2 __cadd(double2 lhs, double2 rhs)
{
    return (double2)(lhs.x + rhs.x, lhs.y + rhs.y);
}

double2 __csub(double2 lhs, double2 rhs)
{
    return (double2)(lhs.x - rhs.x, lhs.y - rhs.y);
}

double2 __cmul(double2 lhs, double2 rhs)
{
    double2 out;
    out.x = lhs.x * rhs.x - lhs.y * rhs.y;
    out.y = lhs.x * rhs.y + lhs.y * rhs.x;
    return out;
}

QL_CDIV(__cdiv, double2, double)

double2 __cmin(double2 lhs, double2 rhs)
{
    return __cabs(lhs) < __cabs(rhs) ? lhs : rhs;
}

double2 __cmax(double2 lhs, double2 rhs)
{
    return __cabs(lhs) > __cabs(rhs) ? lhs : rhs;
}

double2 __cplx2(double lhs, double rhs)
{
    return (double2)(lhs, rhs);
}

QL_CEXP(__cexp, double2, double)

double2 __convert_cdouble(double in)
{
    return (double2)(in, 0.0);
}

double2 __convert_c2z(float2 in)
{
    return (double2)((double)in.x, (double)in.y);
}

double2 __convert_z2z(double2 in)
{
    return in;
}
#endif
