// The element-wise free functions of the class interface. Each builds a lazy
// expression through the function interface; see ql/arith.h for the type
// rules of each function.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

// Functions of one array: name and function-interface entry.
#define QL_FOR_UNARY_FUNCTIONS(X) \
    X(abs, ql_abs)                \
    X(acos, ql_acos)              \
    X(acosh, ql_acosh)            \
    X(arg, ql_arg)                \
    X(asin, ql_asin)              \
    X(asinh, ql_asinh)            \
    X(atan, ql_atan)              \
    X(atanh, ql_atanh)            \
    X(cbrt, ql_cbrt)              \
    X(ceil, ql_ceil)              \
    X(complex, ql_cplx)           \
    X(conjg, ql_conjg)            \
    X(cos, ql_cos)                \
    X(cosh, ql_cosh)              \
    X(erf, ql_erf)                \
    X(erfc, ql_erfc)              \
    X(exp, ql_exp)                \
    X(expm1, ql_expm1)            \
    X(factorial, ql_factorial)    \
    X(floor, ql_floor)            \
    X(imag, ql_imag)              \
    X(isInf, ql_isinf)            \
    X(isNaN, ql_isnan)            \
    X(iszero, ql_iszero)          \
    X(lgamma, ql_lgamma)          \
    X(log10, ql_log10)            \
    X(log1p, ql_log1p)            \
    X(log2, ql_log2)              \
    X(log, ql_log)                \
    X(pow2, ql_pow2)              \
    X(real, ql_real)              \
    X(round, ql_round)            \
    X(sigmoid, ql_sigmoid)        \
    X(sign, ql_sign)              \
    X(sin, ql_sin)                \
    X(sinh, ql_sinh)              \
    X(sqrt, ql_sqrt)              \
    X(tan, ql_tan)                \
    X(tanh, ql_tanh)              \
    X(tgamma, ql_tgamma)          \
    X(trunc, ql_trunc)

// Functions of two operands, each also with a double on either side, which
// becomes a constant of the array operand's extents and element type.
#define QL_FOR_BINARY_FUNCTIONS(X) \
    X(atan2, ql_atan2)             \
    X(complex, ql_cplx2)           \
    X(hypot, ql_hypot)             \
    X(max, ql_maxof)               \
    X(min, ql_minof)               \
    X(mod, ql_mod)                 \
    X(pow, ql_pow)                 \
    X(rem, ql_rem)                 \
    X(root, ql_root)

namespace ql {

#define QL_DECLARE_UNARY_FUNCTION(NAME, ENTRY) QL_API array NAME(const array &in);
QL_FOR_UNARY_FUNCTIONS(QL_DECLARE_UNARY_FUNCTION)
#undef QL_DECLARE_UNARY_FUNCTION

#define QL_DECLARE_BINARY_FUNCTION(NAME, ENTRY)            \
    QL_API array NAME(const array &lhs, const array &rhs); \
    QL_API array NAME(const array &lhs, const double rhs); \
    QL_API array NAME(const double lhs, const array &rhs);
QL_FOR_BINARY_FUNCTIONS(QL_DECLARE_BINARY_FUNCTION)
#undef QL_DECLARE_BINARY_FUNCTION

}  // namespace ql
