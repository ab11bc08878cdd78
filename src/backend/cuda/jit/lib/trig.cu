// Device function library "trig": the circular functions and atan2 (y, x).
#include "prelude.cuh"

QL_MATH1(sin)
QL_MATH1(cos)
QL_MATH1(tan)
QL_MATH1(asin)
QL_MATH1(acos)
QL_MATH1(atan)
QL_MATH2(atan2)

#define QL_TRIG(FN, FN2, T) \
    FN(sin, T) FN(cos, T) FN(tan, T) FN(asin, T) FN(acos, T) FN(atan, T) FN2(atan2, T)
#define QL_TRIG_INTEGER(T) QL_TRIG(QL_MATH_INTEGER_FN, QL_MATH_INTEGER_FN2, T)
#define QL_TRIG_FLOAT(T) QL_TRIG(QL_MATH_FLOAT_FN, QL_MATH_FLOAT_FN2, T)
QL_LIB_INTEGER_TYPES(QL_TRIG_INTEGER)
QL_LIB_FLOAT_TYPES(QL_TRIG_FLOAT)
