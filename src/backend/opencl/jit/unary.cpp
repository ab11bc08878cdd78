// The unary node creators: mathematical functions and classification tests of
// real arrays, absolute value, real and imaginary parts, and conjugate.
#include "jit/creator_steps.hpp"
#include "jit/op_names.hpp"

namespace opencl {

template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in) {
    static_assert(std::is_same_v<To, typename UnaryResult<op, Ti>::type>,
                  "wrong result type for this unary operation");
    return unaryNodeArray<To>(in.dims(), opName<op, Ti>(), op, in.expressionNode());
}

#define QL_UNARY(OP, T)                                                                     \
    template Array<typename UnaryResult<OP, T>::type>                                       \
    unaryOp<typename UnaryResult<OP, T>::type, T, OP>(const Array<T> &);

#define QL_UNARY_REAL(T)      \
    QL_UNARY(ql_sin_t, T)     \
    QL_UNARY(ql_cos_t, T)     \
    QL_UNARY(ql_tan_t, T)     \
    QL_UNARY(ql_asin_t, T)    \
    QL_UNARY(ql_acos_t, T)    \
    QL_UNARY(ql_atan_t, T)    \
    QL_UNARY(ql_sinh_t, T)    \
    QL_UNARY(ql_cosh_t, T)    \
    QL_UNARY(ql_tanh_t, T)    \
    QL_UNARY(ql_asinh_t, T)   \
    QL_UNARY(ql_acosh_t, T)   \
    QL_UNARY(ql_atanh_t, T)   \
    QL_UNARY(ql_exp_t, T)     \
    QL_UNARY(ql_expm1_t, T)   \
    QL_UNARY(ql_erf_t, T)     \
    QL_UNARY(ql_erfc_t, T)    \
    QL_UNARY(ql_log_t, T)     \
    QL_UNARY(ql_log10_t, T)   \
    QL_UNARY(ql_log1p_t, T)   \
    QL_UNARY(ql_log2_t, T)    \
    QL_UNARY(ql_sqrt_t, T)    \
    QL_UNARY(ql_cbrt_t, T)    \
    QL_UNARY(ql_floor_t, T)   \
    QL_UNARY(ql_ceil_t, T)    \
    QL_UNARY(ql_round_t, T)   \
    QL_UNARY(ql_trunc_t, T)   \
    QL_UNARY(ql_sign_t, T)    \
    QL_UNARY(ql_tgamma_t, T)  \
    QL_UNARY(ql_lgamma_t, T)  \
    QL_UNARY(ql_sigmoid_t, T) \
    QL_UNARY(ql_iszero_t, T)  \
    QL_UNARY(ql_isinf_t, T)   \
    QL_UNARY(ql_isnan_t, T)   \
    QL_UNARY(ql_abs_t, T)     \
    QL_UNARY(ql_conj_t, T)

#define QL_UNARY_COMPLEX(T) \
    QL_UNARY(ql_abs_t, T)   \
    QL_UNARY(ql_real_t, T)  \
    QL_UNARY(ql_imag_t, T)  \
    QL_UNARY(ql_conj_t, T)  \
    QL_UNARY(ql_exp_t, T)

QL_OPENCL_FOR_EACH_REAL(QL_UNARY_REAL)
QL_OPENCL_FOR_EACH_COMPLEX(QL_UNARY_COMPLEX)

}  // namespace opencl
