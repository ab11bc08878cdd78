// The launcher of rescuedMeans (statistics_means.cl, after the rules it shares
// with the CUDA kernel, statistics_means_rules.h), one program per element
// type and dimension.
#include <array/statistics_means.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <tables/type_table.hpp>

#include <cmath>
#include <string>
#include <type_traits>

namespace opencl {
namespace kernel {

template <typename T>
void rescuedMeans(Param out, const Param sums, const Param in, const int dim) {
    using P = std::conditional_t<isDoubleType<T>(), double, float>;
    static const ProgramSource rules{kernel_src::statistics_means_rules_h,
                                     kernel_src::statistics_means_rules_h_len};
    static const ProgramSource source{kernel_src::statistics_means_cl,
                                      kernel_src::statistics_means_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>())
        .define("P", typeName<P>())
        .define("CPLX", isComplexType<T>() ? "1" : "0")
        .define("DIM", std::to_string(dim))
        .define("SCALE", isDoubleType<T>() ? "0x1p-64" : "1.0")
        .define("USE_DOUBLE");
    const dim_t *d = out.info.dims;
    const size_t lines = static_cast<size_t>(d[0] * d[1] * d[2] * d[3]);
    const double n = static_cast<double>(in.info.dims[dim]);
    const int k = std::ilogb(n);
    const P c = static_cast<P>(std::ldexp(n, -k)), unscale = static_cast<P>(std::ldexp(1.0, -k));
    const size_t local = 64;
    cl::Kernel kern = getKernel("statistics_means", {rules, source}, "rescuedMeans", opts);
    launch(kern, cl::NDRange((lines + local - 1) / local * local), cl::NDRange(local), out, sums,
           in, c, unscale);
}

QL_INSTANCES(rescuedMeans, QL_MEAN_RESCUE_TYPES)

}  // namespace kernel
}  // namespace opencl
