// Device function library "numeric": rounding, sign, absolute value, minimum
// and maximum, remainders, hypot and the gamma functions.
#include "prelude.cuh"

QL_MATH1(floor)
QL_MATH1(ceil)
QL_MATH1(round)
QL_MATH1(trunc)
QL_MATH1(fabs)
QL_MATH1(sqrt)
QL_MATH1(tgamma)
QL_MATH1(lgamma)
QL_MATH2(fmin)
QL_MATH2(fmax)
QL_MATH2(fmod)
QL_MATH2(remainder)
QL_MATH2(hypot)

// Rounding and sign leave integers unchanged; the gamma functions of an
// integer type are computed in single precision and truncated back.
#define QL_NUMERIC_INTEGER(T)                                                          \
    QL_FN T ___floor(T a) { return a; }                                                \
    QL_FN T ___ceil(T a) { return a; }                                                 \
    QL_FN T ___round(T a) { return a; }                                                \
    QL_FN T ___trunc(T a) { return a; }                                                \
    QL_FN T ___sign(T a) { return a; }                                                 \
    QL_FN T ___tgamma(T a) { return fromFloat<T>(m_tgamma((float)a)); }                \
    QL_FN T ___lgamma(T a) { return fromFloat<T>(m_lgamma((float)a)); }                \
    QL_FN T ___abs(T a) { return IsSigned<T>::value && a < 0 ? wrapSub((T)0, a) : a; } \
    QL_FN T ___noop(T a) { return a; }                                                 \
    QL_FN T ___min(T a, T b) { return a < b ? a : b; }                                 \
    QL_FN T ___max(T a, T b) { return a > b ? a : b; }                                 \
    QL_FN T ___mod(T a, T b) { return ql_irem(a, b); }                                 \
    QL_FN T ___rem(T a, T b) { return ql_irem(a, b); }
QL_LIB_INTEGER_TYPES(QL_NUMERIC_INTEGER)

// Round takes halves away from zero. Sign is 1 when the sign bit is set
// (-0 and negative NaN included). Min and max return the other operand when
// one is NaN.
#define QL_NUMERIC_FLOAT(T)                                   \
    QL_FN T ___floor(T a) { return m_floor(a); }              \
    QL_FN T ___ceil(T a) { return m_ceil(a); }                \
    QL_FN T ___round(T a) { return m_round(a); }              \
    QL_FN T ___trunc(T a) { return m_trunc(a); }              \
    QL_FN T ___sign(T a) { return signbit(a) ? T(1) : T(0); } \
    QL_FN T ___tgamma(T a) { return m_tgamma(a); }            \
    QL_FN T ___lgamma(T a) { return m_lgamma(a); }            \
    QL_FN T ___abs(T a) { return m_fabs(a); }                 \
    QL_FN T ___noop(T a) { return a; }                        \
    QL_FN T ___min(T a, T b) { return m_fmin(a, b); }         \
    QL_FN T ___max(T a, T b) { return m_fmax(a, b); }         \
    QL_FN T ___mod(T a, T b) { return m_fmod(a, b); }         \
    QL_FN T ___rem(T a, T b) { return m_remainder(a, b); }    \
    QL_FN T ___hypot(T a, T b) { return m_hypot(a, b); }
QL_LIB_FLOAT_TYPES(QL_NUMERIC_FLOAT)

// abs, min and max of complex values use the magnitude of prelude.cuh.
#define QL_NUMERIC_COMPLEX(C, R, M)                                                      \
    QL_FN R ___abs(C a) QL_NAMED("_Z6___abs" M);                                         \
    QL_FN C ___noop(C a) QL_NAMED("_Z7___noop" M);                                       \
    QL_FN C ___min(C a, C b) QL_NAMED("_Z6___min" M "S_");                               \
    QL_FN C ___max(C a, C b) QL_NAMED("_Z6___max" M "S_");                               \
    QL_FN R ___abs(C a) { return magnitude<C, R>(a); }                                   \
    QL_FN C ___noop(C a) { return a; }                                                   \
    QL_FN C ___min(C a, C b) { return magnitude<C, R>(a) < magnitude<C, R>(b) ? a : b; } \
    QL_FN C ___max(C a, C b) { return magnitude<C, R>(a) > magnitude<C, R>(b) ? a : b; }
QL_LIB_COMPLEX_TYPES(QL_NUMERIC_COMPLEX)
