// The name each JIT node writes for its operation: an OpenCL C built-in or an
// entry of the operation library (kernel/jit.cl), per operation and operand
// family, from the operation table. An empty entry means no node of that
// family exists, and asking for it does not compile.
#pragma once

#include <tables/optypes.hpp>
#include <tables/result_types.hpp>
#include "types.hpp"

#include <type_traits>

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
        case OpFamily::integer:
            return integer;
        case OpFamily::real:
            return real;
        case OpFamily::cfloat:
            return cfloat;
        case OpFamily::cdouble:
            return cdouble;
    }
    return nullptr;
}

// The name of op's row of the operation table for operands of family f.
constexpr const char *opNameOf(ql_op_t op, OpFamily f) {
#define QL_OPENCL_OP_NAME_CASE_(WORD, ID, NODE, TYPES, RESULT, ENTRY, NAME, CUDA, INTEGER, REAL, \
                                CFLOAT, CDOUBLE)                                                 \
    case ql_##WORD##_t:                                                                          \
        return byFamily(f, INTEGER, REAL, CFLOAT, CDOUBLE);
    switch (op) {
        QL_OP_TABLE(QL_OPENCL_OP_NAME_CASE_)
        default:
            return nullptr;  // conversions have their own names
    }
#undef QL_OPENCL_OP_NAME_CASE_
}

}  // namespace detail

// The name a node of operation op over operands of type T writes. A node that
// builds a complex value from real parts is named by its result's type.
template <ql_op_t op, typename T>
constexpr const char *opName() {
    using Named = std::conditional_t<common::opResult(op) == common::OpResult::complex,
                                     typename common::ResultOf<op, T, cfloat, cdouble>::type, T>;
    constexpr const char *name = detail::opNameOf(op, opFamily<Named>());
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
        case b8:
            return "__convert_char";
        case u8:
            return floating ? "__convert_uchar_rtz" : "convert_uchar";
        case s16:
            return floating ? "__convert_short_rtz" : "";
        case u16:
            return floating ? "__convert_ushort_rtz" : "";
        case s32:
            return floating ? "convert_int_sat_rtz" : "convert_int";
        case u32:
            return floating ? "convert_uint_sat_rtz" : "convert_uint";
        case s64:
            return floating ? "convert_long_sat_rtz" : "";
        case u64:
            return floating ? "convert_ulong_sat_rtz" : "";
        case f32:
            return "convert_float";
        case f64:
            return "convert_double";
        case c32:
            return from == c64 ? "__convert_z2c" : "__convert_cfloat";
        case c64:
            return from == c32 ? "__convert_c2z" : "__convert_cdouble";
        default:
            return "";  // other integer pairs: plain assignment
    }
}
}  // namespace opencl
