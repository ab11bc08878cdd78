// Unary node creators of the mathematical functions and the classification
// tests, over f32 and f64.
#include <node_creators.hpp>

#define QL_UNARY_MATH(T)             \
    QL_CUDA_UNARY(ql_sin_t, T)       \
    QL_CUDA_UNARY(ql_cos_t, T)       \
    QL_CUDA_UNARY(ql_tan_t, T)       \
    QL_CUDA_UNARY(ql_asin_t, T)      \
    QL_CUDA_UNARY(ql_acos_t, T)      \
    QL_CUDA_UNARY(ql_atan_t, T)      \
    QL_CUDA_UNARY(ql_sinh_t, T)      \
    QL_CUDA_UNARY(ql_cosh_t, T)      \
    QL_CUDA_UNARY(ql_tanh_t, T)      \
    QL_CUDA_UNARY(ql_asinh_t, T)     \
    QL_CUDA_UNARY(ql_acosh_t, T)     \
    QL_CUDA_UNARY(ql_atanh_t, T)     \
    QL_CUDA_UNARY(ql_exp_t, T)       \
    QL_CUDA_UNARY(ql_expm1_t, T)     \
    QL_CUDA_UNARY(ql_erf_t, T)       \
    QL_CUDA_UNARY(ql_erfc_t, T)      \
    QL_CUDA_UNARY(ql_log_t, T)       \
    QL_CUDA_UNARY(ql_log10_t, T)     \
    QL_CUDA_UNARY(ql_log1p_t, T)     \
    QL_CUDA_UNARY(ql_log2_t, T)      \
    QL_CUDA_UNARY(ql_sqrt_t, T)      \
    QL_CUDA_UNARY(ql_cbrt_t, T)      \
    QL_CUDA_UNARY(ql_floor_t, T)     \
    QL_CUDA_UNARY(ql_ceil_t, T)      \
    QL_CUDA_UNARY(ql_round_t, T)     \
    QL_CUDA_UNARY(ql_trunc_t, T)     \
    QL_CUDA_UNARY(ql_sign_t, T)      \
    QL_CUDA_UNARY(ql_tgamma_t, T)    \
    QL_CUDA_UNARY(ql_lgamma_t, T)    \
    QL_CUDA_UNARY(ql_sigmoid_t, T)   \
    QL_CUDA_UNARY(ql_iszero_t, T)    \
    QL_CUDA_UNARY(ql_isinf_t, T)     \
    QL_CUDA_UNARY(ql_isnan_t, T)

namespace cuda {
QL_CUDA_FLOAT_TYPES(QL_UNARY_MATH)
}
