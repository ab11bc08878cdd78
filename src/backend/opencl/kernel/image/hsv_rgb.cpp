// The launcher of the HSV and RGB conversion, one program per element type
// and direction.
#include <image/color.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/image/image_sources.hpp>
#include <kernel/image/row_pieces.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>

namespace opencl {

namespace kernel {

// Picks one of two kernels of the same program source and launches it over the whole batch: row
// pieces where cpuKernelForms() holds, 16 x 16 work-groups otherwise. Both kernels get the same
// build options, so a new define reaches both.
template <typename T, bool isHSV2RGB>
void hsv2rgb_convert(Param out, const Param in) {
    static const ProgramSource source{kernel_src::hsv_rgb_cl, kernel_src::hsv_rgb_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>());
    if (isHSV2RGB) opts.define("isHSV2RGB");
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const dim_t *d = in.info.dims;
    if (cpuKernelForms()) {
        const RowPieces range = rowPieces(d[0], d[1], d[3]);
        launch(getKernel("hsv_rgb", {imageRulesSource(), source}, "convert_rows", opts),
               range.global, range.local, out, in, static_cast<int>(kRowPiece));
        return;
    }
    cl::Kernel kern = getKernel("hsv_rgb", {imageRulesSource(), source}, "convert", opts);
    const size_t l0 = 16, l1 = 16;
    // Dimension 3 is laid side by side along the first range axis, so the kernel also receives the
    // group count of one image. With d[0] = 100 and d[3] = 2, nBBS is 7 and the axis spans 224
    // work-items. Dimension 2 adds none.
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
