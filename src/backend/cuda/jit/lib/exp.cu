// Device function library "exp": exponentials, logarithms, roots, the error
// functions, the logistic sigmoid and powers.
#include "prelude.cuh"

QL_MATH1(exp)
QL_MATH1(expm1)
QL_MATH1(erf)
QL_MATH1(erfc)
QL_MATH1(log)
QL_MATH1(log10)
QL_MATH1(log1p)
QL_MATH1(log2)
QL_MATH1(sqrt)
QL_MATH1(cbrt)
QL_MATH2(pow)
QL_MATH2(hypot)
QL_MATH2(atan2)
QL_MATH2(copysign)
QL_MATH1(cos)
QL_MATH1(sin)

// Below -88, where e^-x overflows in single precision and e^x is below
// 2^-126, 1 + e^x is 1 in either precision and the value is e^x itself,
// subnormal at the end.
QL_INLINE float m_sigmoid(float x) { return x < -88.0f ? expf(x) : 1.0f / (1.0f + expf(-x)); }
QL_INLINE double m_sigmoid(double x) { return x < -88.0 ? exp(x) : 1.0 / (1.0 + exp(-x)); }

#define QL_EXP(FN, FN2, T) \
    FN(exp, T)             \
    FN(expm1, T)           \
    FN(erf, T)             \
    FN(erfc, T)            \
    FN(sigmoid, T) FN(log, T) FN(log10, T) FN(log1p, T) FN(log2, T) FN(sqrt, T) FN(cbrt, T)
// Integer powers are exact in integer arithmetic (single precision loses the
// low digits of large results).
#define QL_EXP_INTEGER(T)                              \
    QL_EXP(QL_MATH_INTEGER_FN, QL_MATH_INTEGER_FN2, T) \
    QL_FN T ___pow(T a, T b) { return ql_ipow(a, b); }
#define QL_EXP_FLOAT(T) QL_EXP(QL_MATH_FLOAT_FN, QL_MATH_FLOAT_FN2, T) QL_MATH_FLOAT_FN2(pow, T)
QL_LIB_INTEGER_TYPES(QL_EXP_INTEGER)
QL_LIB_FLOAT_TYPES(QL_EXP_FLOAT)

// A complex base to a real power in polar form: |z|^p at the angle p arg(z).
#define QL_EXP_COMPLEX(C, R, M)                               \
    QL_FN C ___pow(C z, float p) QL_NAMED("_Z6___pow" M "f"); \
    QL_FN C ___pow(C z, float p) {                            \
        R r = m_pow(m_hypot(z.x, z.y), (R)p);                 \
        R angle = (R)p * m_atan2(z.y, z.x);                   \
        return cplx(r * m_cos(angle), r * m_sin(angle));      \
    }
QL_LIB_COMPLEX_TYPES(QL_EXP_COMPLEX)

// The complex exponential of the shared scalar operations.
QL_DEFINE_COMPLEX_EXP_OF(float2, float, QL_CEXP_FLOAT_TOP)
QL_DEFINE_COMPLEX_EXP_OF(double2, double, QL_CEXP_DOUBLE_TOP)
#define QL_EXP_COMPLEX_EXP(C, R, M)              \
    QL_FN C ___exp(C z) QL_NAMED("_Z6___exp" M); \
    QL_FN C ___exp(C z) { return ql_cexp(z); }
QL_LIB_COMPLEX_TYPES(QL_EXP_COMPLEX_EXP)
