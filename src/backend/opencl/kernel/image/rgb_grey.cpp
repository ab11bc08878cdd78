// The launcher of the grey of an RGB image, one program per element type.
#include <image/color.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/image/row_pieces.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>

namespace opencl {

namespace kernel {

namespace {

// Queues the conversion of RGB images to grey, as pieces of rows on a CPU device and as square
// groups of this side elsewhere.
constexpr size_t kTile = 16;

}  // namespace

template <typename T>
void rgb2grey_convert(Param out, const Param in, const T r, const T g, const T b) {
    static const ProgramSource source{kernel_src::rgb_grey_cl, kernel_src::rgb_grey_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>());
    // The define is added for double alone, so programs of other types build without it.
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    // The range follows the output's extents: d[3] counts the images, and dimension 2 adds no
    // work-items.
    const dim_t *d = out.info.dims;
    if (cpuKernelForms()) {
        // A row of 5000 pixels makes 3 pieces of up to 2048, the last one shorter.
        const RowPieces range = rowPieces(d[0], d[1], d[3]);
        launch(getKernel("rgb_grey", {source}, "grey_rows", opts), range.global, range.local, out,
               in, r, g, b, static_cast<int>(kRowPiece));
        return;
    }
    const size_t nBBS = groupsOf(d[0], kTile);
    launch(getKernel("rgb_grey", {source}, "grey_tile", opts),
           cl::NDRange(nBBS * kTile * d[3], groupsOf(d[1], kTile) * kTile),
           cl::NDRange(kTile, kTile), out, in, r, g, b, static_cast<int>(nBBS));
}

// The template body is visible in this source alone, so a further element type needs its own line
// here.
template void rgb2grey_convert<float>(Param, const Param, float, float, float);
template void rgb2grey_convert<double>(Param, const Param, double, double, double);

}  // namespace kernel
}  // namespace opencl
