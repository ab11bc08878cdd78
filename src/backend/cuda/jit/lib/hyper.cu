// Device function library "hyper": the hyperbolic functions and their
// inverses.
#include "prelude.cuh"

QL_MATH1(sinh)
QL_MATH1(cosh)
QL_MATH1(tanh)
QL_MATH1(asinh)
QL_MATH1(acosh)
QL_MATH1(atanh)

#define QL_HYPER(FN, T) FN(sinh, T) FN(cosh, T) FN(tanh, T) FN(asinh, T) FN(acosh, T) FN(atanh, T)
#define QL_HYPER_INTEGER(T) QL_HYPER(QL_MATH_INTEGER_FN, T)
#define QL_HYPER_FLOAT(T) QL_HYPER(QL_MATH_FLOAT_FN, T)
QL_LIB_INTEGER_TYPES(QL_HYPER_INTEGER)
QL_LIB_FLOAT_TYPES(QL_HYPER_FLOAT)
