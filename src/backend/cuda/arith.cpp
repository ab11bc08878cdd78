// Binary node creators of the arithmetic, bitwise, power and remainder
// operations, and of atan2 and hypot.
#include <node_creators.hpp>

#define QL_ARITH_ANY(T)         \
    QL_CUDA_BINARY(ql_add_t, T) \
    QL_CUDA_BINARY(ql_sub_t, T) \
    QL_CUDA_BINARY(ql_mul_t, T) \
    QL_CUDA_BINARY(ql_div_t, T) \
    QL_CUDA_BINARY(ql_min_t, T) \
    QL_CUDA_BINARY(ql_max_t, T)

#define QL_ARITH_REAL(T)        \
    QL_CUDA_BINARY(ql_pow_t, T) \
    QL_CUDA_BINARY(ql_rem_t, T) \
    QL_CUDA_BINARY(ql_mod_t, T)

#define QL_ARITH_INTEGER(T)           \
    QL_CUDA_BINARY(ql_bitor_t, T)     \
    QL_CUDA_BINARY(ql_bitand_t, T)    \
    QL_CUDA_BINARY(ql_bitxor_t, T)    \
    QL_CUDA_BINARY(ql_bitshiftl_t, T) \
    QL_CUDA_BINARY(ql_bitshiftr_t, T)

#define QL_ARITH_FLOAT(T)         \
    QL_CUDA_BINARY(ql_atan2_t, T) \
    QL_CUDA_BINARY(ql_hypot_t, T)

namespace cuda {
QL_CUDA_TYPES(QL_ARITH_ANY)
QL_CUDA_REAL_TYPES(QL_ARITH_REAL)
QL_CUDA_INTEGER_TYPES(QL_ARITH_INTEGER)
QL_CUDA_FLOAT_TYPES(QL_ARITH_FLOAT)
}
