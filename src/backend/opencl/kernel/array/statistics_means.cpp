// The launcher of rescuedMeans (statistics_means.cl, after the line's mean
// it takes from statistics_means_line.hpp), one program per element type and
// dimension.
#include <array/statistics_means.hpp>
#include <tables/instances.hpp>

#include <kernel/array/statistics_means_line.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <tables/type_table.hpp>

#include <string>

namespace opencl {
namespace kernel {

template <typename T>
void rescuedMeans(Param out, const Param sums, const Param in, const int dim) {
    static const ProgramSource source{kernel_src::statistics_means_cl,
                                      kernel_src::statistics_means_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>()).define("DIM", std::to_string(dim));
    meanLineOptions<T>(opts);
    const dim_t *d = out.info.dims;
    const size_t lines = static_cast<size_t>(d[0] * d[1] * d[2] * d[3]);
    const size_t local = 64;
    cl::Kernel kern = getKernel("statistics_means", {meanRulesSource(), meanLineSource(), source},
                                "rescuedMeans", opts);
    launch(kern, cl::NDRange((lines + local - 1) / local * local), cl::NDRange(local), out, sums,
           in);
}

QL_INSTANCES(rescuedMeans, QL_MEAN_RESCUE_TYPES)

}  // namespace kernel
}  // namespace opencl
