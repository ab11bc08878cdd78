// Device function library "arith": add, subtract, multiply and divide on
// same-type pairs of all twelve element types.
#include "prelude.cuh"

#define QL_ARITH_INTEGER(T)                                              \
    QL_FN T ___add(T a, T b) { return wrapAdd(a, b); }                   \
    QL_FN T ___sub(T a, T b) { return wrapSub(a, b); }                   \
    QL_FN T ___mul(T a, T b) { return wrapMul(a, b); }                   \
    QL_FN T ___div(T a, T b) { return intDiv(a, b); }
QL_LIB_INTEGER_TYPES(QL_ARITH_INTEGER)

#define QL_ARITH_FLOAT(T)                                                \
    QL_FN T ___add(T a, T b) { return a + b; }                           \
    QL_FN T ___sub(T a, T b) { return a - b; }                           \
    QL_FN T ___mul(T a, T b) { return a * b; }                           \
    QL_FN T ___div(T a, T b) { return a / b; }
QL_LIB_FLOAT_TYPES(QL_ARITH_FLOAT)

// Complex division as C99 prescribes for its complex types: the divisor is
// scaled by a power of two first (so c² + d² neither overflows nor loses
// subnormal divisors), and a NaN quotient is recovered as infinity for a
// zero divisor or an infinite dividend, and as zero for an infinite divisor.
QL_MATH1(fabs)
QL_MATH1(logb)
QL_MATH2(fmax)
QL_MATH2(copysign)
QL_INLINE float m_ldexp(float x, int e) { return ldexpf(x, e); }
QL_INLINE double m_ldexp(double x, int e) { return ldexp(x, e); }

template<typename R>
QL_INLINE void complexDivide(R a, R b, R c, R d, R &x, R &y) {
    const R inf = R(1) / R(0);
    R logbw = m_logb(m_fmax(m_fabs(c), m_fabs(d)));
    int ilogbw = 0;
    if (isfinite(logbw)) {
        ilogbw = (int)logbw;
        c = m_ldexp(c, -ilogbw);
        d = m_ldexp(d, -ilogbw);
    }
    R denom = c * c + d * d;
    x = m_ldexp((a * c + b * d) / denom, -ilogbw);
    y = m_ldexp((b * c - a * d) / denom, -ilogbw);
    if (isnan(x) && isnan(y)) {
        if (denom == R(0) && (!isnan(a) || !isnan(b))) {
            x = m_copysign(inf, c) * a;
            y = m_copysign(inf, c) * b;
        } else if ((isinf(a) || isinf(b)) && isfinite(c) && isfinite(d)) {
            a = m_copysign(isinf(a) ? R(1) : R(0), a);
            b = m_copysign(isinf(b) ? R(1) : R(0), b);
            x = inf * (a * c + b * d);
            y = inf * (b * c - a * d);
        } else if (isinf(logbw) && logbw > R(0) && isfinite(a) && isfinite(b)) {
            c = m_copysign(isinf(c) ? R(1) : R(0), c);
            d = m_copysign(isinf(d) ? R(1) : R(0), d);
            x = R(0) * (a * c + b * d);
            y = R(0) * (b * c - a * d);
        }
    }
}

#define QL_ARITH_COMPLEX(C, R, M)                                                    \
    QL_FN C ___add(C a, C b) QL_NAMED("_Z6___add" M "S_");                           \
    QL_FN C ___sub(C a, C b) QL_NAMED("_Z6___sub" M "S_");                           \
    QL_FN C ___mul(C a, C b) QL_NAMED("_Z6___mul" M "S_");                           \
    QL_FN C ___div(C a, C b) QL_NAMED("_Z6___div" M "S_");                           \
    QL_FN C ___add(C a, C b) { return cplx(a.x + b.x, a.y + b.y); }                  \
    QL_FN C ___sub(C a, C b) { return cplx(a.x - b.x, a.y - b.y); }                  \
    QL_FN C ___mul(C a, C b) {                                                       \
        return cplx(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);                   \
    }                                                                                \
    QL_FN C ___div(C a, C b) {                                                       \
        R x, y;                                                                      \
        complexDivide<R>(a.x, a.y, b.x, b.y, x, y);                                  \
        return cplx(x, y);                                                           \
    }

QL_LIB_COMPLEX_TYPES(QL_ARITH_COMPLEX)
