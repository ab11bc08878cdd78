// The host types of the class interface, each named once with its element
// type; the declarations and instances of every typed member and operator are
// generated from these lists.
#pragma once

#include <ql/complex.hpp>
#include <ql/defines.h>

// The ten element types without the 64-bit integers, for the typed
// allocations and the extremes with their positions.
#define QL_FOR_NARROW_TYPES(X, ...)     \
    X(char, b8, __VA_ARGS__)            \
    X(unsigned char, u8, __VA_ARGS__)   \
    X(short, s16, __VA_ARGS__)          \
    X(unsigned short, u16, __VA_ARGS__) \
    X(int, s32, __VA_ARGS__)            \
    X(unsigned int, u32, __VA_ARGS__)   \
    X(float, f32, __VA_ARGS__)          \
    X(double, f64, __VA_ARGS__)         \
    X(ql::ql_cdouble, c64, __VA_ARGS__) \
    X(ql::ql_cfloat, c32, __VA_ARGS__)

// The twelve host element types of typed construction and data transfer, one
// per element type; char is the boolean type. X(type, element type, ...) is
// expanded once per type, with the extra arguments passed on.
#define QL_FOR_ELEMENT_TYPES(X, ...)    \
    QL_FOR_NARROW_TYPES(X, __VA_ARGS__) \
    X(long long, s64, __VA_ARGS__)      \
    X(unsigned long long, u64, __VA_ARGS__)

// The fifteen scalar operand types of the operators, assignments and
// constants: the element types, and long and unsigned long (64-bit whatever
// their width) and bool.
#define QL_FOR_SCALAR_TYPES(X, ...)      \
    QL_FOR_ELEMENT_TYPES(X, __VA_ARGS__) \
    X(long, s64, __VA_ARGS__)            \
    X(unsigned long, u64, __VA_ARGS__)   \
    X(bool, b8, __VA_ARGS__)

// The element-wise binary operators: symbol and function-interface entry.
#define QL_FOR_BINARY_OPERATORS(X) \
    X(+, ql_add)                   \
    X(-, ql_sub)                   \
    X(*, ql_mul)                   \
    X(/, ql_div)                   \
    X(%, ql_mod)                   \
    X(==, ql_eq)                   \
    X(!=, ql_neq)                  \
    X(<, ql_lt)                    \
    X(<=, ql_le)                   \
    X(>, ql_gt)                    \
    X(>=, ql_ge)                   \
    X(&&, ql_and)                  \
    X(||, ql_or)                   \
    X(&, ql_bitand)                \
    X(|, ql_bitor)                 \
    X(^, ql_bitxor)                \
    X(<<, ql_bitshiftl)            \
    X(>>, ql_bitshiftr)

// The compound assignments: symbol, the entry an array target calls and the
// binary operator a proxy target computes with.
#define QL_FOR_COMPOUND_OPERATORS(X, ...) \
    X(+=, ql_add, +, __VA_ARGS__)         \
    X(-=, ql_sub, -, __VA_ARGS__)         \
    X(*=, ql_mul, *, __VA_ARGS__)         \
    X(/=, ql_div, /, __VA_ARGS__)

// The kind tests of arrays and proxies: name and function-interface entry.
#define QL_FOR_KIND_TESTS(X)              \
    X(isempty, ql_is_empty)               \
    X(isscalar, ql_is_scalar)             \
    X(isvector, ql_is_vector)             \
    X(isrow, ql_is_row)                   \
    X(iscolumn, ql_is_column)             \
    X(iscomplex, ql_is_complex)           \
    X(isdouble, ql_is_double)             \
    X(issingle, ql_is_single)             \
    X(isrealfloating, ql_is_realfloating) \
    X(isfloating, ql_is_floating)         \
    X(isinteger, ql_is_integer)           \
    X(isbool, ql_is_bool)
