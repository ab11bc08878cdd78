// The conversion of one element type into another as OpenCL C names it: a
// built-in or an entry of kernel/convert.cl, per ordered pair of the twelve
// types. Conversion nodes of the fused kernels and the converting copy call
// the same entry, so a value written into an array of another type holds what
// a conversion of it gives.
#pragma once

#include "types.hpp"

namespace opencl {

// The name of the conversion from Ti to To (To != Ti); empty where the C
// conversion of OpenCL C is the rule (integer to integer: low bits).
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
