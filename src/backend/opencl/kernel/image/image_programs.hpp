// What the image launchers of the OpenCL library share: the embedded texts
// of the sampling rules, and the build options of an element type's blend
// (VT, WT, CONV) in the resize, rotate and transform programs.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <types.hpp>

#include <type_traits>

namespace opencl {

namespace kernel {

inline ProgramSource samplingDefsSource() {
    return {kernel_src::sampling_defs_cl, kernel_src::sampling_defs_cl_len};
}
inline ProgramSource samplingRulesSource() {
    return {kernel_src::sampling_h, kernel_src::sampling_h_len};
}
inline ProgramSource sampleImageSource() {
    return {kernel_src::sample_image_cl, kernel_src::sample_image_cl_len};
}

// The method's name in the programs.
inline const char *interpName(ql_interp_type method) {
    switch (method) {
        case QL_INTERP_NEAREST:
            return "NEAREST";
        case QL_INTERP_BILINEAR:
            return "BILINEAR";
        default:
            return "LOWER";
    }
}

// T, its blend types and the conversion of a blend back to T: integers are
// blended in single precision and truncated toward zero, saturating as the
// CUDA devices convert (narrow types through 32 bits); double and double
// complex in double precision. CPLX is 1 for the complex types, whose blends
// are kept only where their samples are all equal; INTEGRAL is 1 for the
// integer types, whose converted blends are kept within their samples in T.
template <typename T>
BuildOptions blendOptions(ql_interp_type method) {
    BuildOptions opts;
    opts.type<T>();
    const bool wide = isDoubleType<T>();
    opts.define("VT",
                isComplexType<T>() || std::is_same<T, double>::value ? typeName<T>() : "float");
    opts.define("WT", wide ? "double" : "float");
    opts.define("CPLX", isComplexType<T>() ? "1" : "0");
    opts.define("INTEGRAL", std::is_integral<T>::value ? "1" : "0");
    const char *conv = "";
    if constexpr (std::is_integral<T>::value) {
        if (sizeof(T) == 8)
            conv = std::is_signed<T>::value ? "convert_long_sat_rtz" : "convert_ulong_sat_rtz";
        else
            conv = std::is_signed<T>::value ? "convert_int_sat_rtz" : "convert_uint_sat_rtz";
    }
    opts.define("CONV", conv);
    opts.define("INTERP", interpName(method));
    return opts;
}

}  // namespace kernel
}  // namespace opencl
