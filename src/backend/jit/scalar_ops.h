// Scalar operations that both JIT function libraries compute, written once in
// the language CUDA C++ and OpenCL C share, so that both libraries give the
// same answers where a device language leaves them undefined (integer
// division by zero, shifts by the width or more, overflowing powers) or where
// a naive formula fails (complex division by huge or tiny values, complex
// exponentials with an infinite modulus or real part).
//
// The CUDA library includes this file from its prelude (jit/lib/prelude.cuh),
// the OpenCL library has it embedded in front of its operation library
// (kernel/jit.cl). Each defines before the first use:
//   QL_DEVICE_OP         the qualifiers of a device function that may be
//                        overloaded by its argument types
//   QL_ULONG             the 64-bit unsigned integer type
//   QL_CPLX(C, re, im)   the complex value of type C with parts re and im
//   m_fabs, m_logb, m_fmax, m_copysign, m_ldexp(x, int), m_exp, m_cos, m_sin
//                        the math functions for float and double
// and writes each family of functions below for its own type names. Nothing
// here depends on a language's type names.
#ifndef QL_JIT_SCALAR_OPS_H
#define QL_JIT_SCALAR_OPS_H

// Integer operations of the signed or unsigned type T, U its unsigned type.
//   ql_idiv, ql_irem  truncating division and its remainder. A zero divisor
//                     gives a quotient of 0 and leaves the dividend as the
//                     remainder; a signed divisor of -1 negates (the most
//                     negative value wraps to itself) with remainder 0.
//   ql_ipow           the power by repeated squaring, wrapping as the type
//                     does. A negative exponent gives the truncated
//                     reciprocal: 1 for a base of 1, +-1 for a base of -1 and
//                     0 otherwise (a base of 0 included, as for division).
//   ql_shl, ql_shr    shifts; a count that is negative or not below the
//                     width of T gives 0, or for a right shift the sign fill.
#define QL_DEFINE_INTEGER_OPS(T, U)                                                    \
    QL_DEVICE_OP T ql_idiv(T a, T b) {                                                 \
        if (b == 0) return 0;                                                          \
        if ((T)-1 < (T)0 && b == (T)-1) return (T)(U)((U)0 - (U)a);                    \
        return (T)(a / b);                                                             \
    }                                                                                  \
    QL_DEVICE_OP T ql_irem(T a, T b) {                                                 \
        if (b == 0) return a;                                                          \
        if ((T)-1 < (T)0 && b == (T)-1) return 0;                                      \
        return (T)(a % b);                                                             \
    }                                                                                  \
    QL_DEVICE_OP T ql_ipow(T a, T b) {                                                 \
        if ((T)-1 < (T)0 && b < (T)0) {                                                \
            if (a == (T)1) return (T)1;                                                \
            if (a == (T)-1) return (b & (T)1) ? (T)-1 : (T)1;                          \
            return (T)0;                                                               \
        }                                                                              \
        U e = (U)b, result = (U)1, base = (U)a;                                        \
        while (e != 0) {                                                               \
            if (e & (U)1) result = (U)((QL_ULONG)result * (QL_ULONG)base);             \
            e = (U)(e >> 1);                                                           \
            if (e != 0) base = (U)((QL_ULONG)base * (QL_ULONG)base);                   \
        }                                                                              \
        return (T)result;                                                              \
    }                                                                                  \
    QL_DEVICE_OP T ql_shl(T a, T b) {                                                  \
        if ((QL_ULONG)b >= 8 * sizeof(T)) return 0;                                    \
        return (T)(U)((U)a << b);                                                      \
    }                                                                                  \
    QL_DEVICE_OP T ql_shr(T a, T b) {                                                  \
        if ((QL_ULONG)b >= 8 * sizeof(T)) return (T)((a >> (8 * sizeof(T) - 1)) >> 1); \
        return (T)(a >> b);                                                            \
    }

// A complex value of type C is true when either part is not zero.
#define QL_DEFINE_COMPLEX_TRUTH(C) \
    QL_DEVICE_OP bool ql_cnonzero(C z) { return z.x != 0 || z.y != 0; }

// Complex product and quotient of type C with parts of type R. The quotient
// is C99's: the divisor is scaled by a power of two first (so c^2 + d^2
// neither overflows nor loses subnormal divisors), and a NaN quotient is
// recovered as infinity for a zero divisor or an infinite dividend, and as
// zero for an infinite divisor.
#define QL_DEFINE_COMPLEX_ARITH(C, R)                                                \
    QL_DEVICE_OP C ql_cmul(C p, C q) {                                               \
        return QL_CPLX(C, p.x * q.x - p.y * q.y, p.x * q.y + p.y * q.x);             \
    }                                                                                \
    QL_DEVICE_OP C ql_cdiv(C lhs, C rhs) {                                           \
        R a = lhs.x, b = lhs.y, c = rhs.x, d = rhs.y;                                \
        R logbw = m_logb(m_fmax(m_fabs(c), m_fabs(d)));                              \
        int ilogbw = 0;                                                              \
        if (isfinite(logbw)) {                                                       \
            ilogbw = (int)logbw;                                                     \
            c = m_ldexp(c, -ilogbw);                                                 \
            d = m_ldexp(d, -ilogbw);                                                 \
        }                                                                            \
        R denom = c * c + d * d;                                                     \
        R x = m_ldexp((a * c + b * d) / denom, -ilogbw);                             \
        R y = m_ldexp((b * c - a * d) / denom, -ilogbw);                             \
        if (isnan(x) && isnan(y)) {                                                  \
            const R inf = (R)INFINITY;                                               \
            if (denom == (R)0 && (!isnan(a) || !isnan(b))) {                         \
                x = m_copysign(inf, c) * a;                                          \
                y = m_copysign(inf, c) * b;                                          \
            } else if ((isinf(a) || isinf(b)) && isfinite(c) && isfinite(d)) {       \
                a = m_copysign(isinf(a) ? (R)1 : (R)0, a);                           \
                b = m_copysign(isinf(b) ? (R)1 : (R)0, b);                           \
                x = inf * (a * c + b * d);                                           \
                y = inf * (b * c - a * d);                                           \
            } else if (isinf(logbw) && logbw > (R)0 && isfinite(a) && isfinite(b)) { \
                c = m_copysign(isinf(c) ? (R)1 : (R)0, c);                           \
                d = m_copysign(isinf(d) ? (R)1 : (R)0, d);                           \
                x = (R)0 * (a * c + b * d);                                          \
                y = (R)0 * (b * c - a * d);                                          \
            }                                                                        \
        }                                                                            \
        return QL_CPLX(C, x, y);                                                     \
    }

// exp(x + iy) = exp(x) (cos y + i sin y). A zero imaginary part is kept as it
// is: exp(x) may be infinite, and infinity times sin(0) would give NaN. An
// infinite real part with an infinite or NaN imaginary part gives what C's
// cexp gives, where the product would give NaN for both parts: a zero for
// -inf (the imaginary zero with the sign of y), +inf and NaN for +inf.
// Past TOP, where exp(x) overflows (or the device's exp overflows a little
// early) while a part of the result may still be finite, exp(x) is taken
// as 2^k exp(r) with k = floor(x / ln 2) and r = x - k ln 2 in [0, ln 2),
// ln 2 in two parts (LN2_HI of few digits, so that k LN2_HI and x less it
// are exact), and the power of two is applied to each part last, as C's
// cexp scales. A cosine or sine there may be subnormal (a subnormal y), and
// e times it would round to the few places of a subnormal before the
// scaling: it is scaled up by 2^DIGITS first (exact, and k is larger), so
// that the product keeps every place and rounds once, at the end. From
// LIMIT on every part that is not zero overflows.
#define QL_DEFINE_COMPLEX_EXP(C, R, TOP, LIMIT, INV_LN2, LN2_HI, LN2_LO, DIGITS) \
    QL_DEVICE_OP C ql_cexp(C z) {                                                \
        const bool top = z.x > (R)(TOP) && z.x < (R)(LIMIT);                     \
        const int k = top ? (int)(z.x * (R)(INV_LN2)) : 0;                       \
        const R r = top ? (z.x - (R)k * (R)(LN2_HI)) - (R)k * (R)(LN2_LO) : z.x; \
        const R e = m_exp(r);                                                    \
        if (z.y == (R)0) return QL_CPLX(C, m_ldexp(e, k), z.y);                  \
        if (isinf(z.x) && !isfinite(z.y)) {                                      \
            if (z.x < (R)0) return QL_CPLX(C, (R)0, m_copysign((R)0, z.y));      \
            return QL_CPLX(C, z.x, z.y - z.y);                                   \
        }                                                                        \
        const int up = top ? (DIGITS) : 0;                                       \
        return QL_CPLX(C, m_ldexp(e * m_ldexp(m_cos(z.y), up), k - up),          \
                       m_ldexp(e * m_ldexp(m_sin(z.y), up), k - up));            \
    }
// QL_DEFINE_COMPLEX_EXP for float or double parts, with the limits below.
#define QL_DEFINE_COMPLEX_EXP_OF(C, R, LIMITS) QL_DEFINE_COMPLEX_EXP(C, R, LIMITS)
#define QL_CEXP_FLOAT_TOP \
    88.0f, 200.0f, 1.44269502e+00f, 0.693145751953125f, 1.428606765330187045e-06f, 24
#define QL_CEXP_DOUBLE_TOP                                                 \
    709.0, 1500.0, 1.44269504088896338700e+00, 6.93147180369123816490e-01, \
        1.90821492927058770002e-10, 53

#endif  // QL_JIT_SCALAR_OPS_H
