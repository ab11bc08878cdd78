// The launchers of resize, rotate and transform: one program per element
// type and method (and for transform direction and projection), each built
// from the shared sampling rules and its kernel text.
#include <image/transform.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <image/transform_plan.hpp>
#include <kernel/array/generators.hpp>
#include <kernel/image/image_programs.hpp>
#include <kernel/image/resize_rows.hpp>
#include <kernel/image/row_pieces.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

namespace opencl {

namespace kernel {

namespace {

constexpr size_t kTile = 16;

// The work-group of the per-pixel kernels: kTile x kTile on a GPU; on a CPU
// device, which pays for each work-group more than for its work-items,
// longer rows of fewer groups.
struct Tile {
    size_t x, y;
};
Tile pixelTile() { return cpuKernelForms() ? Tile{256, 4} : Tile{kTile, kTile}; }

// Whether the row forms write an output with stores that skip the cache:
// when the output and the input it is made from take more than half the
// device's cache. A plain store first reads its line into the cache; the
// cache is shared by every compute unit and with whatever ran before, so of
// a launch that moves that much little is left there for a later one to
// read. (A 2048 x 2048 single-precision halving, 20 MB, took about a tenth
// less time with them.)
bool streamOutput(const Param &out, const Param &in, size_t elementBytes) {
    const dim_t *od = out.info.dims, *id = in.info.dims;
    const cl_ulong bytes =
        cl_ulong(od[0] * od[1] * od[2] * od[3] + id[0] * id[1] * id[2] * id[3]) * elementBytes;
    return bytes > deviceAt(-1).getInfo<CL_DEVICE_GLOBAL_MEM_CACHE_SIZE>() / 2;
}

struct tmat_t {
    cl_float tmat[6];
};

void checkMethod(ql_interp_type method) {
    if (method != QL_INTERP_NEAREST && method != QL_INTERP_BILINEAR && method != QL_INTERP_LOWER)
        QL_ERROR("Unsupported interpolation type", QL_ERR_INVALID_ARGUMENT);
}

// The kernel called name of the resize program of T and method.
template <typename T>
cl::Kernel resizeKernel(const ql_interp_type method, const char *name) {
    static const ProgramSource source{kernel_src::resize_cl, kernel_src::resize_cl_len};
    BuildOptions opts = blendOptions<T>(method);
    opts.define("RESIZE_LANES",
                std::is_same<T, float>::value && method == QL_INTERP_BILINEAR ? "1" : "0");
    return getKernel("resize", {samplingDefsSource(), samplingRulesSource(), source}, name, opts);
}

}  // namespace

template <typename T>
void resizeRows(Param out, const Param in, const ql_interp_type method, const float xf,
                const float yf) {
    checkMethod(method);
    const dim_t *od = out.info.dims;
    // At a step of exactly 2 along single-precision rows whose positions
    // are all exact floats, the cells of a halving are fixed.
    const bool half = std::is_same<T, float>::value && method == QL_INTERP_BILINEAR && xf == 2.0f &&
                      od[0] <= (dim_t(1) << 24);
    const RowPieces range = rowPieces(od[0], od[1], od[2] * od[3]);
    launch(resizeKernel<T>(method, half ? "resize_half_rows" : "resize_rows"), range.global,
           range.local, out, in, xf, yf, static_cast<int>(kRowPiece),
           static_cast<int>(streamOutput(out, in, sizeof(T))));
}

template void resizeRows<float>(Param out, const Param in, const ql_interp_type method,
                                const float xf, const float yf);

template <typename T>
void resize(Param out, const Param in, const ql_interp_type method) {
    checkMethod(method);
    const dim_t *od = out.info.dims, *id = in.info.dims;
    const float xf = float(id[0]) / float(od[0]);
    const float yf = float(id[1]) / float(od[1]);
    if (cpuKernelForms()) {
        resizeRows<T>(out, in, method, xf, yf);
        return;
    }
    const Tile tile = pixelTile();
    const size_t b0 = groupsOf(od[0], tile.x), b1 = groupsOf(od[1], tile.y);
    cl::Kernel kern = resizeKernel<T>(method, "resize_kernel");
    launch(kern, cl::NDRange(tile.x * b0 * id[2], tile.y * b1 * id[3]), cl::NDRange(tile.x, tile.y),
           out, in, static_cast<int>(b0), static_cast<int>(b1), xf, yf);
}

template <typename T>
void rotate(Param out, const Param in, const float *matrix, const ql_interp_type method) {
    checkMethod(method);
    static const ProgramSource source{kernel_src::rotate_cl, kernel_src::rotate_cl_len};
    tmat_t t;
    for (int i = 0; i < 6; ++i) t.tmat[i] = matrix[i];
    const dim_t *od = out.info.dims, *id = in.info.dims;
    const auto program = [&](const char *name) {
        BuildOptions opts = blendOptions<T>(method);
        opts.define("ROTATE_LANES",
                    std::is_same<T, float>::value && method == QL_INTERP_BILINEAR ? "1" : "0");
        return getKernel("rotate",
                         {samplingDefsSource(), samplingRulesSource(), sampleImageSource(), source},
                         name, opts);
    };
    if (cpuKernelForms()) {
        const RowPieces range = rowPieces(od[0], od[1], od[2] * od[3]);
        launch(program("rotate_rows"), range.global, range.local, out, in, t,
               static_cast<int>(kRowPiece));
        return;
    }
    const Tile tile = pixelTile();
    const size_t bx = groupsOf(od[0], tile.x), by = groupsOf(od[1], tile.y);
    const int nimages = static_cast<int>(common::imagesPerSet(id[2]));
    const size_t sets = static_cast<size_t>(common::imageSets(id[2]));
    cl::Kernel kern = program("rotate_kernel");
    launch(kern, cl::NDRange(tile.x * bx * sets, tile.y * by * id[3]), cl::NDRange(tile.x, tile.y),
           out, in, t, nimages, static_cast<int>(bx), static_cast<int>(by));
}

template <typename T>
void transform(Param out, const Param in, const Param tf, const dim_t ntransforms,
               const ql_interp_type method, const bool inverse, const bool perspective) {
    checkMethod(method);
    if (ntransforms > common::maxTransforms(perspective))
        QL_ERROR("Too many transform matrices for one call", QL_ERR_INTERNAL);
    static const ProgramSource source{kernel_src::transform_cl, kernel_src::transform_cl_len};
    BuildOptions opts = blendOptions<T>(method);
    opts.define("INVERSE", inverse ? "1" : "0")
        .define("PERSPECTIVE", perspective ? "1" : "0")
        .define("TRANSF_LEN", std::to_string(common::transformLength(perspective)));
    const dim_t *od = out.info.dims, *id = in.info.dims;
    const Tile tile = pixelTile();
    const size_t bx = groupsOf(od[0], tile.x);
    const int nimages = static_cast<int>(common::imagesPerSet(id[2]));
    const size_t sets = static_cast<size_t>(common::imageSets(id[2]));
    const size_t rows = groupsOf(od[1] * ntransforms, tile.y) * tile.y;
    cl::Kernel kern = getKernel(
        "transform", {samplingDefsSource(), samplingRulesSource(), sampleImageSource(), source},
        "transform_kernel", opts);
    launch(kern, cl::NDRange(tile.x * bx * sets, rows), cl::NDRange(tile.x, tile.y), out, in, tf,
           nimages, static_cast<int>(ntransforms), static_cast<int>(bx));
}

QL_INSTANCES(resize, QL_TYPE_TABLE)
QL_INSTANCES(rotate, QL_TYPE_TABLE)
QL_INSTANCES(transform, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace opencl
