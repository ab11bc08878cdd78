// The device function each element-wise node of the CUDA JIT calls: the
// operation's text ("___" and the operation word) and the callee name built
// from it and the operand type, as the device function libraries define it.
#pragma once

#include <jit/types.hpp>
#include <optypes.hpp>
#include <types.hpp>

#include <string>
#include <type_traits>

namespace cuda {

// The text of an element-wise operation; nullptr for the ids that no node
// carries (casts build their own names, see cast.hpp).
constexpr const char *opText(ql_op_t op) {
    switch (op) {
        case ql_add_t: return "___add";
        case ql_sub_t: return "___sub";
        case ql_mul_t: return "___mul";
        case ql_div_t: return "___div";
        case ql_and_t: return "___and";
        case ql_or_t: return "___or";
        case ql_eq_t: return "___eq";
        case ql_neq_t: return "___neq";
        case ql_lt_t: return "___lt";
        case ql_le_t: return "___le";
        case ql_gt_t: return "___gt";
        case ql_ge_t: return "___ge";
        case ql_bitor_t: return "___bitor";
        case ql_bitand_t: return "___bitand";
        case ql_bitxor_t: return "___bitxor";
        case ql_bitshiftl_t: return "___bitshiftl";
        case ql_bitshiftr_t: return "___bitshiftr";
        case ql_min_t: return "___min";
        case ql_max_t: return "___max";
        case ql_cplx2_t: return "___cplx";
        case ql_atan2_t: return "___atan2";
        case ql_pow_t: return "___pow";
        case ql_hypot_t: return "___hypot";
        case ql_sin_t: return "___sin";
        case ql_cos_t: return "___cos";
        case ql_tan_t: return "___tan";
        case ql_asin_t: return "___asin";
        case ql_acos_t: return "___acos";
        case ql_atan_t: return "___atan";
        case ql_sinh_t: return "___sinh";
        case ql_cosh_t: return "___cosh";
        case ql_tanh_t: return "___tanh";
        case ql_asinh_t: return "___asinh";
        case ql_acosh_t: return "___acosh";
        case ql_atanh_t: return "___atanh";
        case ql_exp_t: return "___exp";
        case ql_expm1_t: return "___expm1";
        case ql_erf_t: return "___erf";
        case ql_erfc_t: return "___erfc";
        case ql_log_t: return "___log";
        case ql_log10_t: return "___log10";
        case ql_log1p_t: return "___log1p";
        case ql_log2_t: return "___log2";
        case ql_sqrt_t: return "___sqrt";
        case ql_cbrt_t: return "___cbrt";
        case ql_abs_t: return "___abs";
        case ql_real_t: return "___real";
        case ql_imag_t: return "___imag";
        case ql_conj_t: return "___conj";
        case ql_floor_t: return "___floor";
        case ql_ceil_t: return "___ceil";
        case ql_round_t: return "___round";
        case ql_trunc_t: return "___trunc";
        case ql_sign_t: return "___sign";
        case ql_rem_t: return "___rem";
        case ql_mod_t: return "___mod";
        case ql_tgamma_t: return "___tgamma";
        case ql_lgamma_t: return "___lgamma";
        case ql_iszero_t: return "___iszero";
        case ql_isinf_t: return "___isINF";
        case ql_isnan_t: return "___isNaN";
        case ql_sigmoid_t: return "___sigmoid";
        default: return nullptr;
    }
}

// The text of op over operands of type Ti: the conjugate of a real value is
// the identity function.
template<typename Ti, ql_op_t op>
constexpr const char *opTextFor() {
    constexpr bool realConj = op == ql_conj_t && !is_complex<Ti>::value;
    constexpr const char *text = realConj ? "___noop" : opText(op);
    static_assert(text != nullptr, "no JIT node carries this operation id");
    return text;
}

// The callee of a binary node: "@" and the mangled name of op(Ti, Ti). Built
// once per operation and type: a name is asked for at every node.
template<typename To, typename Ti, ql_op_t op>
const std::string &binaryOpName() {
    static const std::string name = binaryFuncName<Ti>(opTextFor<Ti, op>());
    return name;
}

// The callee of a unary node: "@" and the mangled name of op(Ti).
template<typename Ti, ql_op_t op>
const std::string &unaryOpName() {
    static const std::string name = unaryFuncName<Ti>(opTextFor<Ti, op>());
    return name;
}

}  // namespace cuda
