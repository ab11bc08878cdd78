// The launcher of rescuedVariances (statistics_rescue.cl, after the rules of
// statistics_rescue_rules.h), one program per element type, dimension and
// root.
#include <array/statistics_rescue.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <tables/type_table.hpp>

#include <string>

namespace opencl {
namespace kernel {

// Sized by v rather than in: each element of v stands for one line of in along dim. The element
// type, dim and root are compiled into the program, while count is a kernel argument, so a new
// count needs no new build.
template <typename T>
void rescuedVariances(Param v, const Param in, const int dim, const double count, const bool root) {
    using P = RescuePart<T>;
    static const ProgramSource rules{kernel_src::statistics_rescue_rules_h,
                                     kernel_src::statistics_rescue_rules_h_len};
    static const ProgramSource source{kernel_src::statistics_rescue_cl,
                                      kernel_src::statistics_rescue_cl_len};
    BuildOptions opts;
    // USE_DOUBLE is set for single-precision T too, since count reaches the kernel as a double
    // whatever T is.
    opts.define("T", typeName<T>())
        .define("P", typeName<P>())
        .define("PARTS", isComplexType<T>() ? "2" : "1")
        .define("DIM", std::to_string(dim))
        .define("ROOT", root ? "1" : "0")
        .define("USE_DOUBLE");
    const dim_t *d = v.info.dims;
    const size_t lines = static_cast<size_t>(d[0] * d[1] * d[2] * d[3]);
    const size_t local = 64;
    cl::Kernel kern = getKernel("statistics_rescue", {rules, source}, "rescuedVariances", opts);
    // The global size is rounded up to whole groups of 64: 100 lines launch 128 work-items, so the
    // last 28 have no line of their own.
    launch(kern, cl::NDRange((lines + local - 1) / local * local), cl::NDRange(local), v, in,
           count);
}

QL_INSTANCES(rescuedVariances, QL_MEAN_RESCUE_TYPES)

}  // namespace kernel
}  // namespace opencl
