// The launcher of the HSV and RGB conversion, one program per element type
// and direction.
#include <image/color.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/image/image_sources.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>

namespace opencl {

namespace kernel {

namespace {

// The row form of a CPU device: one work-item per piece of up to kRowPiece
// pixels of a row, kRowGroup work-items per group.
constexpr dim_t kRowPiece = 2048;
constexpr size_t kRowGroup = 8;

}  // namespace

template <typename T, bool isHSV2RGB>
void hsv2rgb_convert(Param out, const Param in) {
    static const ProgramSource source{kernel_src::hsv_rgb_cl, kernel_src::hsv_rgb_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>());
    if (isHSV2RGB) opts.define("isHSV2RGB");
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const dim_t *d = in.info.dims;
    if (cpuKernelForms()) {
        const size_t items = size_t(d[1] * groupsOf(d[0], kRowPiece));
        launch(getKernel("hsv_rgb", {imageRulesSource(), source}, "convert_rows", opts),
               cl::NDRange(groupsOf(items, kRowGroup) * kRowGroup, size_t(d[3])),
               cl::NDRange(kRowGroup, 1), out, in, static_cast<int>(kRowPiece));
        return;
    }
    cl::Kernel kern = getKernel("hsv_rgb", {imageRulesSource(), source}, "convert", opts);
    const size_t l0 = 16, l1 = 16;
    const size_t nBBS = groupsOf(d[0], l0);
    launch(kern, cl::NDRange(nBBS * l0 * d[3], groupsOf(d[1], l1) * l1), cl::NDRange(l0, l1), out,
           in, static_cast<int>(nBBS));
}

template void hsv2rgb_convert<float, true>(Param, const Param);
template void hsv2rgb_convert<float, false>(Param, const Param);
template void hsv2rgb_convert<double, true>(Param, const Param);
template void hsv2rgb_convert<double, false>(Param, const Param);

}  // namespace kernel
}  // namespace opencl
