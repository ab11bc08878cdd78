// The launchers of the morphology programs: one build per element type and
// operation; the window length and the dense mask travel as arguments.
#include <image/morph.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/array/line_bands.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <memory.hpp>
#include <platform.hpp>
#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

// Queues dilations and erosions as flat windows, lines and volumes, all from one program source
// and the options built here, so a define changed here reaches every kernel. The flat form checks
// its window length first and then splits: a CPU device gets bands of rows with a scratch ring,
// other devices get 16 x 16 groups with a local tile. The band form relies on that check having
// run. The line and volume forms have a single path on every device.
template <typename T, bool isDilation>
BuildOptions morphOptions() {
    BuildOptions opts;
    opts.type<T>()
        .define("isDilation", isDilation ? "1" : "0")
        .define("IS_FLOAT", std::is_floating_point<T>::value ? "1" : "0")
        .define("LANES", sizeof(T) >= 4 ? "8" : "0");
    return opts;
}

// The CPU form: one launch whose work-items read the mask themselves and
// each fold a band of rows. The bands leave every compute unit several to
// take; a band has at least windLen rows, so that the scratch of the ring
// of windLen source rows each keeps stays within the image's own size.
template <typename T, bool isDilation>
void morphBands(Param out, const Param in, const Param mask, int windLen) {
    static const ProgramSource source{kernel_src::morph_cl, kernel_src::morph_cl_len};
    cl::Kernel kern = getKernel("morph", {source}, "morphBands", morphOptions<T, isDilation>());
    const dim_t *d = in.info.dims;
    const dim_t images = d[2] * d[3];
    // The rows of all images are shared out over busyItems(), rounded up, then raised to windLen
    // and capped at the image height. With 100 rows, one image, 32 items and windLen 19, the share
    // of 4 becomes 19, which makes 6 bands. An image of 10 rows becomes one band of 10.
    const dim_t band = std::min<dim_t>(
        d[1], std::max<dim_t>(windLen, (d[1] * images + busyItems() - 1) / busyItems()));
    const dim_t bands = (d[1] + band - 1) / band;
    // Each band of each image has its own windLen rows of d[0] elements, so work-items running
    // together share no scratch. The lower bound of 1 keeps the element count above zero.
    ScratchBuffer ring(std::max<dim_t>(1, bands * images * windLen * d[0]) * dim_t(sizeof(T)));
    launch(kern, cl::NDRange(size_t(bands), size_t(images)), cl::NDRange(1, 1), out, in, mask,
           ring.mem(), windLen, static_cast<int>(band));
}

}  // namespace

// This is the same test by which morph picks its band form, so the two have to change together.
bool morphChecksMaskOnDevice() { return cpuKernelForms(); }

template <typename T, bool isDilation>
void morph(Param out, const Param in, const Param mask, int windLen) {
    // An odd length has a centre element, and windLen / 2 is then the reach on both sides.
    if (windLen < 3 || windLen > MAX_MORPH_LEN || windLen % 2 == 0)
        QL_ERROR("Morphology windows have an odd length of 3 to 19", QL_ERR_INVALID_SIZE);
    if (cpuKernelForms()) return morphBands<T, isDilation>(out, in, mask, windLen);
    static const ProgramSource source{kernel_src::morph_cl, kernel_src::morph_cl_len};
    cl::Kernel kern = getKernel("morph", {source}, "morph", morphOptions<T, isDilation>());
    const dim_t *d = in.info.dims;
    constexpr size_t group = 16;
    const size_t nBBS0 = groupsOf(d[0], group), nBBS1 = groupsOf(d[1], group);
    // The longest window, 19, gives 16 + 18 = 34, so a group of floats needs 34 * 34 * 4 = 4624
    // bytes of local memory.
    const size_t tile = group + 2 * size_t(windLen / 2);
    launch(kern, cl::NDRange(nBBS0 * group * size_t(d[2]), nBBS1 * group * size_t(d[3])),
           cl::NDRange(group, group), out, in, mask, cl::Local(tile * tile * sizeof(T)), windLen,
           static_cast<int>(nBBS0), static_cast<int>(nBBS1));
}

// Takes no mask. The direction is a kernel argument, so one build serves each dim. Groups are 64 x
// 1 x 1 and stay within one row; a row of 100 pixels is rounded up to 128 work-items.
template <typename T, bool isDilation>
void morphLine(Param out, const Param in, int windLen, int dim) {
    static const ProgramSource source{kernel_src::morph_cl, kernel_src::morph_cl_len};
    const dim_t *d = in.info.dims;
    cl::Kernel kern = getKernel("morph", {source}, "morphLine", morphOptions<T, isDilation>());
    constexpr size_t group = 64;
    launch(kern, cl::NDRange(groupsOf(d[0], group) * group, size_t(d[1]), size_t(d[2] * d[3])),
           cl::NDRange(group, 1, 1), out, in, windLen, dim);
}

// Dimensions 0 to 2 form the volume and take the three axes of the range. The volumes along
// dimension 3 lie side by side on axis 0, which is why nBBS, the groups of one volume on that
// axis, is the one group count passed.
template <typename T, bool isDilation>
void morph3d(Param out, const Param in, const Param mask, int windLen) {
    if (windLen < 3 || windLen > MAX_MORPH3D_LEN || windLen % 2 == 0)
        QL_ERROR("Volume morphology windows have an odd length of 3 to 7", QL_ERR_INVALID_SIZE);
    static const ProgramSource source{kernel_src::morph_cl, kernel_src::morph_cl_len};
    cl::Kernel kern = getKernel("morph", {source}, "morph3d", morphOptions<T, isDilation>());
    const dim_t *d = in.info.dims;
    // 8 x 8 x 4 work-items: 256, what every device grants a work-group.
    constexpr size_t group = 8, groupZ = 4;
    const size_t nBBS = groupsOf(d[0], group);
    const size_t halo = 2 * size_t(windLen / 2);
    // The halo widens all three sides: windLen 7 gives 14 * 14 * 10 = 1960 elements, or 7840 bytes
    // of floats.
    const size_t tileBytes = (group + halo) * (group + halo) * (groupZ + halo) * sizeof(T);
    launch(kern,
           cl::NDRange(nBBS * group * size_t(d[3]), groupsOf(d[1], group) * group,
                       groupsOf(d[2], groupZ) * groupZ),
           cl::NDRange(group, group, groupZ), out, in, mask, cl::Local(tileBytes), windLen,
           static_cast<int>(nBBS));
}

const char *morphSquareText() {
    return "Only square masks are supported in opencl morph currently";
}
const char *morphSizeText() {
    // The 19 is plain text and does not follow MAX_MORPH_LEN; a change of that limit has to be
    // made here too.
    return "Upto 19x19 square kernels are only supported in opencl currently";
}
const char *morphCubeText() { return "Only cube masks are supported in opencl morph currently"; }
const char *morph3dSizeText() {
    return "Upto 7x7x7 kernels are only supported in opencl currently";
}

QL_MORPH_INSTANCES(morph)
QL_MORPH_INSTANCES(morphLine)
QL_MORPH_INSTANCES(morph3d)

}  // namespace kernel
}  // namespace opencl
