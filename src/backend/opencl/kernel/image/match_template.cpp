// The launcher of the template-matching kernel, one program per input type
// (the measure is an argument).
#include <image/match_template.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/image/image_sources.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

template <typename inType, typename outType>
void matchTemplate(Param out, const Param sImg, const Param tImg, const int mType,
                   const bool needMean, const bool scaled) {
    static const ProgramSource source{kernel_src::match_template_cl,
                                      kernel_src::match_template_cl_len};
    BuildOptions opts;
    opts.define("inType", typeName<inType>()).define("outType", typeName<outType>());
    // The scale of LSAD and LSSD from the template's sum in double, where
    // the device has it.
    const bool meanInDouble = scaled && isDoubleSupported(-1);
    if (isDoubleType<outType>() || meanInDouble) opts.define("USE_DOUBLE");
    if (meanInDouble) opts.define("MEAN_DOUBLE");
    if (std::is_floating_point<inType>::value) opts.define("FLOATING_IN");
    const dim_t *d = sImg.info.dims;
    if (cpuKernelForms()) {
        // A CPU device: one row per work-item, the measure built in.
        opts.define("MTYPE", std::to_string(mType));
        cl::Kernel rows =
            getKernel("match_template", {imageRulesSource(), source}, "matchRows", opts);
        constexpr size_t group = 4;
        launch(rows, cl::NDRange(groupsOf(d[1], group) * group, size_t(d[2] * d[3])),
               cl::NDRange(group, 1), out, sImg, tImg, needMean ? 1 : 0, scaled ? 1 : 0);
        return;
    }
    cl::Kernel kern =
        getKernel("match_template", {imageRulesSource(), source}, "matchTemplate", opts);
    const size_t nBBS0 = groupsOf(d[0], 16), nBBS1 = groupsOf(d[1], 16);
    launch(kern, cl::NDRange(nBBS0 * 16 * d[2], nBBS1 * 16 * d[3]), cl::NDRange(16, 16), out, sImg,
           tImg, mType, needMean ? 1 : 0, scaled ? 1 : 0, static_cast<int>(nBBS0),
           static_cast<int>(nBBS1));
}

QL_MATCH_TEMPLATE_INSTANCES(matchTemplate)

}  // namespace kernel
}  // namespace opencl
