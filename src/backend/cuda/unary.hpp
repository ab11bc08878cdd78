// The unary node creator of the CUDA backend: a one-operand element-wise
// operation adds one node over its operand's expression tree and returns a
// pending array of the operand's dims.
#pragma once

#include <Array.hpp>
#include <optypes.hpp>
#include <types.hpp>

#include <type_traits>

namespace cuda {

// Result type of a unary operation: b8 for the classification tests, the
// real type for the magnitude and the parts of a complex value, else Ti.
template<ql_op_t op, typename Ti>
struct UnaryResult {
    static constexpr bool test = (op == ql_iszero_t || op == ql_isinf_t || op == ql_isnan_t);
    static constexpr bool toReal = (op == ql_abs_t || op == ql_real_t || op == ql_imag_t);
    using real = std::conditional_t<std::is_same<Ti, cdouble>::value, double,
                                    std::conditional_t<std::is_same<Ti, cfloat>::value, float, Ti>>;
    using type = std::conditional_t<test, char, std::conditional_t<toReal, real, Ti>>;
};

// op applied to every element of in. Instances: the mathematical functions
// and the classification tests for f32 and f64; the magnitude and conjugate
// for f32, f64, c32 and c64; the real and imaginary parts for c32 and c64.
template<typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in);

}  // namespace cuda
