// The name each JIT node writes for its operation: an OpenCL C built-in or an
// entry of the operation library (kernel/jit.cl), per operation and operand
// family. One table; an empty entry (nullptr) means no node of that family
// exists, and asking for it does not compile.
#pragma once

#include "optypes.hpp"
#include "types.hpp"

namespace opencl {

enum class OpFamily { integer, real, cfloat, cdouble };

template <typename T>
constexpr OpFamily opFamily() {
    constexpr ql_dtype t = TypeTraits<T>::dtype;
    if (t == c32) return OpFamily::cfloat;
    if (t == c64) return OpFamily::cdouble;
    if (t == f32 || t == f64) return OpFamily::real;
    return OpFamily::integer;
}

namespace detail {

constexpr const char *byFamily(OpFamily f, const char *integer, const char *real,
                               const char *cfloat, const char *cdouble) {
    switch (f) {
        case OpFamily::integer: return integer;
        case OpFamily::real: return real;
        case OpFamily::cfloat: return cfloat;
        case OpFamily::cdouble: return cdouble;
    }
    return nullptr;
}

constexpr const char *realOnly(OpFamily f, const char *name) {
    return byFamily(f, nullptr, name, nullptr, nullptr);
}

constexpr const char *opNameOf(ql_op_t op, OpFamily f) {
    constexpr const char *no = nullptr;
    switch (op) {
        case ql_add_t: return byFamily(f, "__add", "__add", "__caddf", "__cadd");
        case ql_sub_t: return byFamily(f, "__sub", "__sub", "__csubf", "__csub");
        case ql_mul_t: return byFamily(f, "__mul", "__mul", "__cmulf", "__cmul");
        case ql_div_t: return byFamily(f, "__idiv", "__div", "__cdivf", "__cdiv");
        case ql_and_t: return byFamily(f, "__and", "__and", "__candf", "__cand");
        case ql_or_t: return byFamily(f, "__or", "__or", "__corf", "__cor");
        case ql_eq_t: return byFamily(f, "__eq", "__eq", "__ceqf", "__ceq");
        case ql_neq_t: return byFamily(f, "__neq", "__neq", "__cneqf", "__cneq");
        case ql_lt_t: return byFamily(f, "__lt", "__lt", "__cltf", "__clt");
        case ql_le_t: return byFamily(f, "__le", "__le", "__clef", "__cle");
        case ql_gt_t: return byFamily(f, "__gt", "__gt", "__cgtf", "__cgt");
        case ql_ge_t: return byFamily(f, "__ge", "__ge", "__cgef", "__cge");
        case ql_bitor_t: return byFamily(f, "__bitor", no, no, no);
        case ql_bitand_t: return byFamily(f, "__bitand", no, no, no);
        case ql_bitxor_t: return byFamily(f, "__bitxor", no, no, no);
        case ql_bitshiftl_t: return byFamily(f, "__bitshiftl", no, no, no);
        case ql_bitshiftr_t: return byFamily(f, "__bitshiftr", no, no, no);
        case ql_min_t: return byFamily(f, "__min", "fmin", "__cminf", "__cmin");
        case ql_max_t: return byFamily(f, "__max", "fmax", "__cmaxf", "__cmax");
        case ql_cplx2_t: return byFamily(f, no, "__cplx2f", no, no);
        case ql_atan2_t: return realOnly(f, "atan2");
        case ql_pow_t: return byFamily(f, "__pow", "fpow", no, no);
        case ql_hypot_t: return realOnly(f, "hypot");
        case ql_sin_t: return realOnly(f, "sin");
        case ql_cos_t: return realOnly(f, "cos");
        case ql_tan_t: return realOnly(f, "tan");
        case ql_asin_t: return realOnly(f, "asin");
        case ql_acos_t: return realOnly(f, "acos");
        case ql_atan_t: return realOnly(f, "atan");
        case ql_sinh_t: return realOnly(f, "sinh");
        case ql_cosh_t: return realOnly(f, "cosh");
        case ql_tanh_t: return realOnly(f, "tanh");
        case ql_asinh_t: return realOnly(f, "asinh");
        case ql_acosh_t: return realOnly(f, "acosh");
        case ql_atanh_t: return realOnly(f, "atanh");
        case ql_exp_t: return byFamily(f, no, "exp", "__cexpf", "__cexp");
        case ql_expm1_t: return realOnly(f, "expm1");
        case ql_erf_t: return realOnly(f, "erf");
        case ql_erfc_t: return realOnly(f, "erfc");
        case ql_log_t: return realOnly(f, "log");
        case ql_log10_t: return realOnly(f, "log10");
        case ql_log1p_t: return realOnly(f, "log1p");
        case ql_log2_t: return realOnly(f, "log2");
        case ql_sqrt_t: return realOnly(f, "sqrt");
        case ql_cbrt_t: return realOnly(f, "cbrt");
        case ql_abs_t: return byFamily(f, no, "fabs", "__cabsf", "__cabs");
        case ql_real_t: return byFamily(f, no, no, "__creal", "__creal");
        case ql_imag_t: return byFamily(f, no, no, "__cimag", "__cimag");
        case ql_conj_t: return byFamily(f, no, "__noop", "__cconjf", "__cconj");
        case ql_floor_t: return realOnly(f, "floor");
        case ql_ceil_t: return realOnly(f, "ceil");
        case ql_round_t: return realOnly(f, "round");
        case ql_trunc_t: return realOnly(f, "trunc");
        case ql_sign_t: return realOnly(f, "sign");
        case ql_rem_t: return byFamily(f, "__rem", "frem", no, no);
        case ql_mod_t: return byFamily(f, "__mod", "fmod", no, no);
        case ql_tgamma_t: return realOnly(f, "tgamma");
        case ql_lgamma_t: return realOnly(f, "lgamma");
        case ql_iszero_t: return realOnly(f, "iszero");
        case ql_isinf_t: return realOnly(f, "isinf");
        case ql_isnan_t: return realOnly(f, "isnan");
        case ql_sigmoid_t: return realOnly(f, "__sigmoid");
        default: return nullptr;  // conversions have their own names
    }
}

}  // namespace detail

// The name a node of operation op over operands of type T writes.
template <ql_op_t op, typename T>
constexpr const char *opName() {
    constexpr const char *name = (op == ql_cplx2_t && TypeTraits<T>::dtype == f64)
                                     ? "__cplx2"
                                     : detail::opNameOf(op, opFamily<T>());
    static_assert(name != nullptr, "no JIT node exists for this operation and type");
    return name;
}

// The name of a conversion node from Ti to To (To != Ti).
template <typename To, typename Ti>
constexpr const char *castName() {
    constexpr ql_dtype to = TypeTraits<To>::dtype;
    constexpr ql_dtype from = TypeTraits<Ti>::dtype;
    // Floating sources truncate and saturate, as the CUDA backend's casts do.
    constexpr bool floating = from == f32 || from == f64;
    switch (to) {
        case b8: return "__convert_char";
        case u8: return floating ? "__convert_uchar_rtz" : "convert_uchar";
        case s16: return floating ? "__convert_short_rtz" : "";
        case u16: return floating ? "__convert_ushort_rtz" : "";
        case s32: return floating ? "convert_int_sat_rtz" : "convert_int";
        case u32: return floating ? "convert_uint_sat_rtz" : "convert_uint";
        case s64: return floating ? "convert_long_sat_rtz" : "";
        case u64: return floating ? "convert_ulong_sat_rtz" : "";
        case f32: return "convert_float";
        case f64: return "convert_double";
        case c32: return from == c64 ? "__convert_z2c" : "__convert_cfloat";
        case c64: return from == c32 ? "__convert_c2z" : "__convert_cdouble";
        default: return "";  // other integer pairs: plain assignment
    }
}
}  // namespace opencl
