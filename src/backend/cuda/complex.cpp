// Node creators of complex construction and parts: a complex value from two
// real parts, the real and imaginary parts, the magnitude, the conjugate and
// the complex exponential.
#include <node_creators.hpp>

#define QL_COMPLEX_FROM_REAL(T)   \
    QL_CUDA_BINARY(ql_cplx2_t, T) \
    QL_CUDA_UNARY(ql_abs_t, T)    \
    QL_CUDA_UNARY(ql_conj_t, T)

#define QL_COMPLEX_PARTS(T)      \
    QL_CUDA_UNARY(ql_real_t, T)  \
    QL_CUDA_UNARY(ql_imag_t, T)  \
    QL_CUDA_UNARY(ql_abs_t, T)   \
    QL_CUDA_UNARY(ql_conj_t, T)  \
    QL_CUDA_UNARY(ql_exp_t, T)

namespace cuda {
QL_CUDA_FLOAT_TYPES(QL_COMPLEX_FROM_REAL)
QL_CUDA_COMPLEX_TYPES(QL_COMPLEX_PARTS)
}
