// The launcher of median_select, one program per element type: the selection
// rules shared with the CUDA kernel (median_select_rules.h) and the kernel.
#include <array/median_select.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <array/statistics_types.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace opencl {

namespace kernel {

template <typename T>
void selectInLines(Param first, Param next, Param scratch, const Param in, int dim, dim_t k,
                   bool withNext) {
    static const ProgramSource defs{kernel_src::median_select_defs_cl,
                                    kernel_src::median_select_defs_cl_len};
    static const ProgramSource rules{kernel_src::median_select_rules_h,
                                     kernel_src::median_select_rules_h_len};
    static const ProgramSource source{kernel_src::median_select_cl,
                                      kernel_src::median_select_cl_len};
    const LineWalk w = lineWalk(in.info.dims, in.info.strides, dim);
    if (w.lines == 0 || w.len == 0) return;
    BuildOptions opts;
    opts.type<T>();
    if (std::is_floating_point<T>::value) opts.define("IS_FLOAT");
    cl::Kernel kern = getKernel("median_select", {defs, rules, source}, "median_select", opts);
    // Few work-items per group, so that the lines spread over every compute
    // unit even when there are only a few hundred of them.
    constexpr size_t local = 16;
    launch(kern, cl::NDRange(groupsOf(w.lines, local) * local), cl::NDRange(local), first,
           withNext ? next : first, scratch, in, w.lines, w.len, w.step, w.e0, w.e1, w.s0, w.s1,
           w.s2, k, static_cast<int>(withNext));
}

QL_INSTANCES(selectInLines, QL_MEDIAN_TYPES)

}  // namespace kernel
}  // namespace opencl
