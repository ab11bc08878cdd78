// The node creators of the OpenCL JIT: each element-wise operation or type
// conversion adds one node over its operands' expressions and returns a new
// pending array holding it; nothing runs on the device until a value is
// needed, or until the tree outgrows the limits of arrayFromNode.
#pragma once

#include "Array.hpp"
#include "optypes.hpp"
#include "types.hpp"

#include <ql/dim4.hpp>

#include <type_traits>

namespace opencl {

// Result type of a binary operation over operands of type Ti: b8 for the
// logical operations and comparisons, the complex type for ql_cplx2_t, else Ti.
template <ql_op_t op, typename Ti>
struct BinaryResult {
    static constexpr bool logical = (op >= ql_and_t && op <= ql_ge_t);
    using type = std::conditional_t<
        logical, char,
        std::conditional_t<op == ql_cplx2_t,
                           std::conditional_t<std::is_same_v<Ti, double>, cdouble, cfloat>, Ti>>;
};

// Result type of a unary operation: b8 for the classification tests, the real
// type for the magnitude and the parts of a complex value, else Ti.
template <ql_op_t op, typename Ti>
struct UnaryResult {
    static constexpr bool test = (op == ql_iszero_t || op == ql_isinf_t || op == ql_isnan_t);
    static constexpr bool toReal = (op == ql_abs_t || op == ql_real_t || op == ql_imag_t);
    using real = std::conditional_t<std::is_same_v<Ti, cdouble>, double,
                                    std::conditional_t<std::is_same_v<Ti, cfloat>, float, Ti>>;
    using type = std::conditional_t<test, char, std::conditional_t<toReal, real, Ti>>;
};

// lhs op rhs for result dims odims; each operand's extent is odims' or 1 in
// every dimension (an extent of 1 is broadcast). Instances exist for the
// operations and operand types that have a name (jit/op_names.hpp).
template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims);

// op applied to each element of in; the result has in's dims.
template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in);

// in converted to To, lazily. The same type gives a copy sharing buffer and
// node. A complex source with a real target is refused with TypeError (204):
// take the real or imaginary part or the magnitude instead.
template <typename To, typename Ti>
Array<To> castTo(const Array<Ti> &in);

// A pending array of dims whose every element is value: one scalar leaf.
template <typename T>
Array<T> scalarNodeArray(const ql::dim4 &dims, const T &value);

}  // namespace opencl
