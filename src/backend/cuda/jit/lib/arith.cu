// Device function library "arith": add, subtract, multiply and divide on
// same-type pairs of all twelve element types.
#include "prelude.cuh"

#define QL_ARITH_INTEGER(T)                            \
    QL_FN T ___add(T a, T b) { return wrapAdd(a, b); } \
    QL_FN T ___sub(T a, T b) { return wrapSub(a, b); } \
    QL_FN T ___mul(T a, T b) { return wrapMul(a, b); } \
    QL_FN T ___div(T a, T b) { return ql_idiv(a, b); }
QL_LIB_INTEGER_TYPES(QL_ARITH_INTEGER)

#define QL_ARITH_FLOAT(T)                      \
    QL_FN T ___add(T a, T b) { return a + b; } \
    QL_FN T ___sub(T a, T b) { return a - b; } \
    QL_FN T ___mul(T a, T b) { return a * b; } \
    QL_FN T ___div(T a, T b) { return a / b; }
QL_LIB_FLOAT_TYPES(QL_ARITH_FLOAT)

// The complex product and quotient of the shared scalar operations.
QL_MATH1(fabs)
QL_MATH1(logb)
QL_MATH2(fmax)
QL_MATH2(copysign)
QL_DEFINE_COMPLEX_ARITH(float2, float)
QL_DEFINE_COMPLEX_ARITH(double2, double)

#define QL_ARITH_COMPLEX(C, R, M)                                   \
    QL_FN C ___add(C a, C b) QL_NAMED("_Z6___add" M "S_");          \
    QL_FN C ___sub(C a, C b) QL_NAMED("_Z6___sub" M "S_");          \
    QL_FN C ___mul(C a, C b) QL_NAMED("_Z6___mul" M "S_");          \
    QL_FN C ___div(C a, C b) QL_NAMED("_Z6___div" M "S_");          \
    QL_FN C ___add(C a, C b) { return cplx(a.x + b.x, a.y + b.y); } \
    QL_FN C ___sub(C a, C b) { return cplx(a.x - b.x, a.y - b.y); } \
    QL_FN C ___mul(C a, C b) { return ql_cmul(a, b); }              \
    QL_FN C ___div(C a, C b) { return ql_cdiv(a, b); }

QL_LIB_COMPLEX_TYPES(QL_ARITH_COMPLEX)
