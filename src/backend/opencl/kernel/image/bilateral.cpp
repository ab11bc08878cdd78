// The launcher of the bilateral program: one build per input type (the
// colour flag changes nothing the device does); the radius travels as an
// argument, so that the device addresses exactly the local memory given.
#include <image/bilateral.hpp>
#include <image/smoothing_plan.hpp>
#include <image/smoothing_types.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

namespace opencl {

namespace kernel {

template <typename inType, typename outType>
void bilateral(Param out, const Param in, float sigma_space, float sigma_color) {
    static const ProgramSource source{kernel_src::bilateral_cl, kernel_src::bilateral_cl_len};
    BuildOptions opts;
    opts.type<inType>("inType").define("outType", typeName<outType>());
    cl::Kernel kern = getKernel("bilateral", {source}, "bilateral", opts);
    const int radius = smoothing::bilateralRadius(sigma_space);
    const size_t tile = size_t(smoothing::kBlock) + 2 * size_t(radius);
    const size_t window = 2 * size_t(radius) + 1;
    const dim_t *d = in.info.dims;
    constexpr size_t group = smoothing::kBlock;
    const size_t nBBS0 = groupsOf(d[0], group), nBBS1 = groupsOf(d[1], group);
    launch(kern, cl::NDRange(nBBS0 * group * size_t(d[2]), nBBS1 * group * size_t(d[3])),
           cl::NDRange(group, group), out, in, cl::Local(tile * tile * sizeof(outType)),
           cl::Local(window * window * sizeof(outType)), sigma_space, sigma_color, radius,
           static_cast<int>(nBBS0), static_cast<int>(nBBS1));
}

QL_BILATERAL_INSTANCES(bilateral)

}  // namespace kernel
}  // namespace opencl
