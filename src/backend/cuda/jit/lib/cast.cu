// Device function library "cast": the conversions "___mk" followed by the
// target's type letter, and the complex part functions.
#include "prelude.cuh"

// Between real types by the rules of kernel/convert_rules.h (CastReal).
#define QL_CAST_REAL_TO(To, L)                                                           \
    QL_FN To ___mk##L(char v) { return CastReal<To, char>::get(v); }                     \
    QL_FN To ___mk##L(unsigned char v) { return CastReal<To, unsigned char>::get(v); }   \
    QL_FN To ___mk##L(short v) { return CastReal<To, short>::get(v); }                   \
    QL_FN To ___mk##L(unsigned short v) { return CastReal<To, unsigned short>::get(v); } \
    QL_FN To ___mk##L(int v) { return CastReal<To, int>::get(v); }                       \
    QL_FN To ___mk##L(unsigned int v) { return CastReal<To, unsigned int>::get(v); }     \
    QL_FN To ___mk##L(float v) { return CastReal<To, float>::get(v); }                   \
    QL_FN To ___mk##L(double v) { return CastReal<To, double>::get(v); }                 \
    QL_FN To ___mk##L(long long v) { return CastReal<To, long long>::get(v); }           \
    QL_FN To ___mk##L(unsigned long long v) { return CastReal<To, unsigned long long>::get(v); }

QL_CAST_REAL_TO(char, J)
QL_CAST_REAL_TO(unsigned char, V)
QL_CAST_REAL_TO(short, P)
QL_CAST_REAL_TO(unsigned short, Q)
QL_CAST_REAL_TO(int, I)
QL_CAST_REAL_TO(unsigned int, U)
QL_CAST_REAL_TO(float, S)
QL_CAST_REAL_TO(double, D)
QL_CAST_REAL_TO(long long, X)
QL_CAST_REAL_TO(unsigned long long, Y)

// To a complex type: a real value becomes the real part; a complex value has
// both parts converted.
#define QL_CAST_COMPLEX_TO(C, R, L)                                                                \
    QL_FN C ___mk##L(char v) { return cplx(CastReal<R, char>::get(v), R(0)); }                     \
    QL_FN C ___mk##L(unsigned char v) { return cplx(CastReal<R, unsigned char>::get(v), R(0)); }   \
    QL_FN C ___mk##L(short v) { return cplx(CastReal<R, short>::get(v), R(0)); }                   \
    QL_FN C ___mk##L(unsigned short v) { return cplx(CastReal<R, unsigned short>::get(v), R(0)); } \
    QL_FN C ___mk##L(int v) { return cplx(CastReal<R, int>::get(v), R(0)); }                       \
    QL_FN C ___mk##L(unsigned int v) { return cplx(CastReal<R, unsigned int>::get(v), R(0)); }     \
    QL_FN C ___mk##L(float v) { return cplx(CastReal<R, float>::get(v), R(0)); }                   \
    QL_FN C ___mk##L(double v) { return cplx(CastReal<R, double>::get(v), R(0)); }                 \
    QL_FN C ___mk##L(long long v) { return cplx(CastReal<R, long long>::get(v), R(0)); }           \
    QL_FN C ___mk##L(unsigned long long v) {                                                       \
        return cplx(CastReal<R, unsigned long long>::get(v), R(0));                                \
    }                                                                                              \
    QL_FN C ___mk##L(float2 v) QL_NAMED("_Z6___mk" #L "6float2");                                  \
    QL_FN C ___mk##L(double2 v) QL_NAMED("_Z6___mk" #L "7double2");                                \
    QL_FN C ___mk##L(float2 v) { return cplx((R)v.x, (R)v.y); }                                    \
    QL_FN C ___mk##L(double2 v) { return cplx((R)v.x, (R)v.y); }

QL_CAST_COMPLEX_TO(float2, float, C)
QL_CAST_COMPLEX_TO(double2, double, Z)

#define QL_COMPLEX_PARTS(C, R, M)                    \
    QL_FN R ___real(C z) QL_NAMED("_Z7___real" M);   \
    QL_FN R ___imag(C z) QL_NAMED("_Z7___imag" M);   \
    QL_FN C ___conj(C z) QL_NAMED("_Z7___conj" M);   \
    QL_FN R ___real(C z) { return z.x; }             \
    QL_FN R ___imag(C z) { return z.y; }             \
    QL_FN C ___conj(C z) { return cplx(z.x, -z.y); } \
    QL_FN C ___cplx(R re, R im) { return cplx(re, im); }
QL_LIB_COMPLEX_TYPES(QL_COMPLEX_PARTS)
