// The launcher of the mean-shift program: one build per element type and
// channel count.
#include <image/meanshift.hpp>
#include <image/smoothing_plan.hpp>
#include <image/smoothing_types.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

// Turns the two sigmas into a radius and a squared colour range, then launches one kernel over 2-D
// blocks of the image. The same channel count goes into the build options and the local memory
// size, so the two must change together.
template <typename T, bool isColor>
void meanshift(Param out, const Param in, float s_sigma, float c_sigma, unsigned iter) {
    static const ProgramSource defs{kernel_src::meanshift_defs_cl,
                                    kernel_src::meanshift_defs_cl_len};
    static const ProgramSource rules{kernel_src::meanshift_rules_h,
                                     kernel_src::meanshift_rules_h_len};
    static const ProgramSource source{kernel_src::meanshift_cl, kernel_src::meanshift_cl_len};
    constexpr int channels = isColor ? 3 : 1;
    BuildOptions opts;
    opts.type<T>().define("CH", std::to_string(channels));
    // Integer results are converted truncating toward zero and saturating, for example
    // convert_int_sat_rtz for int; for floating types CONV stays undefined.
    if (std::is_integral<T>::value)
        opts.define("CONV", std::string("convert_") + typeName<T>() + "_sat_rtz");
    cl::Kernel kern = getKernel("meanshift", {defs, rules, source}, "meanshift", opts);
    const int radius = smoothing::meanShiftRadius(s_sigma);
    const float cvar = c_sigma * c_sigma;
    const dim_t *d = in.info.dims;
    constexpr size_t group = smoothing::kBlock;
    const size_t nBBS0 = groupsOf(d[0], group), nBBS1 = groupsOf(d[1], group);
    // A colour image is processed as one plane, its channels handled together, while otherwise
    // each index of dimension 2 gets its own blocks. With d[2] = 3, that is one plane against
    // three.
    const size_t planes = isColor ? 1 : size_t(d[2]);
    launch(kern, cl::NDRange(nBBS0 * group * planes, nBBS1 * group * size_t(d[3])),
           cl::NDRange(group, group), out, in,
           cl::Local(smoothing::meanShiftSharedBytes(radius, channels)), radius, cvar, iter,
           static_cast<int>(nBBS0), static_cast<int>(nBBS1));
}

QL_MEANSHIFT_INSTANCES(meanshift)

}  // namespace kernel
}  // namespace opencl
