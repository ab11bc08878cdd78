// Device function library "logic": comparisons, logical and bitwise
// operations and the floating-point classifications. Results of comparisons
// and tests are 1 or 0 in the boolean type char.
#include "prelude.cuh"

#define QL_LOGIC_REAL(T)                                     \
    QL_FN char ___lt(T a, T b) { return a < b; }             \
    QL_FN char ___gt(T a, T b) { return a > b; }             \
    QL_FN char ___le(T a, T b) { return a <= b; }            \
    QL_FN char ___ge(T a, T b) { return a >= b; }            \
    QL_FN char ___eq(T a, T b) { return a == b; }            \
    QL_FN char ___neq(T a, T b) { return a != b; }           \
    QL_FN char ___and(T a, T b) { return a != 0 && b != 0; } \
    QL_FN char ___or(T a, T b) { return a != 0 || b != 0; }  \
    QL_FN char ___not(T a) { return a == 0; }
QL_LIB_REAL_TYPES(QL_LOGIC_REAL)

// Complex values are ordered by their magnitude and are true when either
// part is not zero.
#define QL_LOGIC_COMPLEX(C, R, M)                                                   \
    QL_FN char ___lt(C a, C b) QL_NAMED("_Z5___lt" M "S_");                         \
    QL_FN char ___gt(C a, C b) QL_NAMED("_Z5___gt" M "S_");                         \
    QL_FN char ___le(C a, C b) QL_NAMED("_Z5___le" M "S_");                         \
    QL_FN char ___ge(C a, C b) QL_NAMED("_Z5___ge" M "S_");                         \
    QL_FN char ___eq(C a, C b) QL_NAMED("_Z5___eq" M "S_");                         \
    QL_FN char ___neq(C a, C b) QL_NAMED("_Z6___neq" M "S_");                       \
    QL_FN char ___and(C a, C b) QL_NAMED("_Z6___and" M "S_");                       \
    QL_FN char ___or(C a, C b) QL_NAMED("_Z5___or" M "S_");                         \
    QL_FN char ___lt(C a, C b) { return magnitude<C, R>(a) < magnitude<C, R>(b); }  \
    QL_FN char ___gt(C a, C b) { return magnitude<C, R>(a) > magnitude<C, R>(b); }  \
    QL_FN char ___le(C a, C b) { return magnitude<C, R>(a) <= magnitude<C, R>(b); } \
    QL_FN char ___ge(C a, C b) { return magnitude<C, R>(a) >= magnitude<C, R>(b); } \
    QL_FN char ___eq(C a, C b) { return a.x == b.x && a.y == b.y; }                 \
    QL_FN char ___neq(C a, C b) { return !(a.x == b.x && a.y == b.y); }             \
    QL_FN char ___and(C a, C b) { return ql_cnonzero(a) && ql_cnonzero(b); }        \
    QL_FN char ___or(C a, C b) { return ql_cnonzero(a) || ql_cnonzero(b); }
QL_LIB_COMPLEX_TYPES(QL_LOGIC_COMPLEX)

// Shifts as the shared scalar operations define them: a count that is
// negative or not below the operand's width gives 0, or the sign fill for a
// right shift of a signed operand.
#define QL_LOGIC_BITS(T)                                    \
    QL_FN T ___bitand(T a, T b) { return (T)(a & b); }      \
    QL_FN T ___bitor(T a, T b) { return (T)(a | b); }       \
    QL_FN T ___bitxor(T a, T b) { return (T)(a ^ b); }      \
    QL_FN T ___bitshiftl(T a, T b) { return ql_shl(a, b); } \
    QL_FN T ___bitshiftr(T a, T b) { return ql_shr(a, b); }
QL_LIB_INTEGER_TYPES(QL_LOGIC_BITS)

QL_MATH1(fabs)

#define QL_LOGIC_CLASSIFY(T)                                      \
    QL_FN char ___isNaN(T x) { return m_fabs(x) != m_fabs(x); }   \
    QL_FN char ___isINF(T x) { return m_fabs(x) == T(1) / T(0); } \
    QL_FN char ___iszero(T x) { return x == 0; }
QL_LIB_FLOAT_TYPES(QL_LOGIC_CLASSIFY)
