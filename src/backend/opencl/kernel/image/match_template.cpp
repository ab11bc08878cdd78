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
    if (isDoubleType<outType>()) opts.define("USE_DOUBLE");
    // The scale's sums: compensated in the map's type for floating input,
    // exact in long for integers.
    opts.define("SumType", std::is_floating_point<inType>::value ? typeName<outType>() : "long");
    // Floating input: the template's exact test of a sum of 0.
    if (std::is_floating_point<inType>::value) opts.define("EXACT_ZERO");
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
    const cl::Program program = getProgram("match_template", {imageRulesSource(), source}, opts);
    const size_t nBBS0 = groupsOf(d[0], 16), nBBS1 = groupsOf(d[1], 16);
    const auto map = [&](const cl::Buffer &tSum) {
        launch(threadKernel(program, "matchTemplate"),
               cl::NDRange(nBBS0 * 16 * d[2], nBBS1 * 16 * d[3]), cl::NDRange(16, 16), out, sImg,
               tImg, tSum, mType, needMean ? 1 : 0, scaled ? 1 : 0, static_cast<int>(nBBS0),
               static_cast<int>(nBBS1));
    };
    if (!scaled || d[0] * d[1] * d[2] * d[3] == 0) return map(cl::Buffer());
    // The scaled measures' template sum, on the device before the map.
    Array<outType> sum = emptyArray<outType>(ql::dim4(1, 1, 1, 1));
    const Param tSum = sum;
    launch(threadKernel(program, "templateSum"), cl::NDRange(1), cl::NDRange(1), *tSum.data, tImg);
    map(*tSum.data);
}

QL_MATCH_TEMPLATE_INSTANCES(matchTemplate)

}  // namespace kernel
}  // namespace opencl
