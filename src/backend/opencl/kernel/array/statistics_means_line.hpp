// The programs that write the means along a dimension of the floating and
// complex types: the means' own pass over the sums (rescuedMeans,
// statistics_means.cpp) and, on CPU devices, the sums' own launch dividing
// each line's sum as it writes it (meansAlong, reduce_impl.hpp). Both
// have the line's mean from statistics_means_line.cl, after the rules it
// shares with the CUDA kernel (statistics_means_rules.h).
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <Param.hpp>
#include <types.hpp>

#include <type_traits>

namespace opencl {
namespace kernel {

// The rescue's rules, put in front of the line's mean.
inline ProgramSource meanRulesSource() {
    return {kernel_src::statistics_means_rules_h, kernel_src::statistics_means_rules_h_len};
}

// The line's mean from its sum (statistics_means_line.cl).
inline ProgramSource meanLineSource() {
    return {kernel_src::statistics_means_line_cl, kernel_src::statistics_means_line_cl_len};
}

// The options of the line's mean for T (T itself is the program's): its
// part type P, CPLX, the rescue's SCALE and double precision.
template <typename T>
BuildOptions &meanLineOptions(BuildOptions &opts) {
    using P = std::conditional_t<isDoubleType<T>(), double, float>;
    return opts.define("P", typeName<P>())
        .define("CPLX", isComplexType<T>() ? "1" : "0")
        .define("SCALE", isDoubleType<T>() ? "0x1p-64" : "1.0")
        .define("USE_DOUBLE");
}

// Writes into out the means along dim of in (unit stride along dimension
// 0) in the launch that sums them, where the device's kernel forms sum a
// line in one launch (the CPU forms, but along dimension 0 only when the
// rows are not cut into bands); false, with nothing launched, elsewhere.
template <typename T>
bool meansAlong(Param out, Param in, int dim);

}  // namespace kernel
}  // namespace opencl
