// The result types of the element-wise operations, shared by both backends:
// each backend names its own complex types and aliases these rules as
// BinaryResult and UnaryResult.
#pragma once

#include <optypes.hpp>

#include <type_traits>

namespace common {

// Result type of a binary operation over operands of type Ti: b8 for the
// logical operations and comparisons, the complex type for ql_cplx2_t, else Ti.
template <ql_op_t op, typename Ti, typename cfloat, typename cdouble>
struct BinaryResultOf {
    static constexpr bool logical = (op >= ql_and_t && op <= ql_ge_t);
    using type = std::conditional_t<
        logical, char,
        std::conditional_t<op == ql_cplx2_t,
                           std::conditional_t<std::is_same_v<Ti, double>, cdouble, cfloat>, Ti>>;
};

// Result type of a unary operation: b8 for the classification tests, the real
// type for the magnitude and the parts of a complex value, else Ti.
template <ql_op_t op, typename Ti, typename cfloat, typename cdouble>
struct UnaryResultOf {
    static constexpr bool test = (op == ql_iszero_t || op == ql_isinf_t || op == ql_isnan_t);
    static constexpr bool toReal = (op == ql_abs_t || op == ql_real_t || op == ql_imag_t);
    using real = std::conditional_t<std::is_same_v<Ti, cdouble>, double,
                                    std::conditional_t<std::is_same_v<Ti, cfloat>, float, Ti>>;
    using type = std::conditional_t<test, char, std::conditional_t<toReal, real, Ti>>;
};

}  // namespace common
