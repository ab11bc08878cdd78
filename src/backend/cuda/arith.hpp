// The binary node creator of the CUDA backend: every element-wise operation
// on two arrays joins its operands' expression trees under one node and
// returns a pending array; the JIT computes it when the values are needed.
#pragma once

#include <Array.hpp>
#include <optypes.hpp>
#include <types.hpp>

#include <ql/dim4.hpp>

#include <type_traits>

namespace cuda {

// Result type of a binary operation over operands of type Ti: b8 for the
// logical operations and comparisons, the complex type for ql_cplx2_t, else Ti.
template<ql_op_t op, typename Ti>
struct BinaryResult {
    static constexpr bool logical = (op >= ql_and_t && op <= ql_ge_t);
    using type = std::conditional_t<
        logical, char,
        std::conditional_t<op == ql_cplx2_t,
                           std::conditional_t<std::is_same<Ti, double>::value, cdouble, cfloat>,
                           Ti>>;
};

// lhs op rhs for result dims odims. Each operand's extent is odims' or 1 in
// every dimension; an extent of 1 is read at position 0 (broadcast). The
// caller has checked types, devices and dims; nothing is checked here.
// Instances: arithmetic, minimum, maximum, comparisons and logic for every
// type; bitwise operations and shifts for b8 and the integers; power,
// remainder and modulus for the real types; atan2, hypot and ql_cplx2_t for
// f32 and f64.
template<typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims);

}  // namespace cuda
