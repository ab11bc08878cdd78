// The launchers of unwrap and wrap: one program per element type and layout;
// the window geometry travels as kernel arguments.
#include <image/wrap.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

// Queues the copy of sliding windows out of an image into columns or rows, and the reverse that
// puts windows back together into an image. Both build one program per element type and layout and
// use groups of 256 work-items. Unwrapping shapes its groups by the layout, while wrapping keeps
// 32 x 8 over the output image.
size_t lanesFor(dim_t length) {
    // Finds the smallest power of two that holds length, at most 256: 100 gives 128 and 300 gives
    // 256. A power of two divides 256 exactly, so the caller's 256 / tx leaves no remainder.
    size_t p = 1;
    while (static_cast<dim_t>(p) < length && p < 256) p <<= 1;
    return p;
}

}  // namespace

template <typename T>
void unwrap(Param out, const Param in, const dim_t wx, const dim_t wy, const dim_t sx,
            const dim_t sy, const dim_t px, const dim_t py, const dim_t nx, const bool is_column) {
    static const ProgramSource source{kernel_src::unwrap_cl, kernel_src::unwrap_cl_len};
    BuildOptions opts;
    opts.type<T>().define("is_column", is_column ? "1" : "0");
    const dim_t *od = out.info.dims;
    const size_t planes = static_cast<size_t>(od[2] * od[3]);
    const dim_t length = wx * wy;
    cl::Kernel kern = getKernel("unwrap", {source}, "unwrap_kernel", opts);
    if (is_column) {
        // A window of 400 elements gets tx = 256, ty = 1 and reps = 2, as one pass of the lanes
        // cannot cover it. One of 100 gets 128 lanes, two columns a group and one pass.
        const size_t tx = lanesFor(od[0]), ty = 256 / tx;
        const size_t groups = groupsOf(od[1], ty);
        const dim_t reps = (length + dim_t(tx) - 1) / dim_t(tx);
        launch(kern, cl::NDRange(groups * tx, planes * ty), cl::NDRange(tx, ty), out, in, wx, wy,
               sx, sy, px, py, nx, reps);
    } else {
        const size_t groups = groupsOf(od[0], 32);
        // Eight work-items share a window here, so 9 elements take 2 passes.
        const dim_t reps = (length + 7) / 8;
        launch(kern, cl::NDRange(groups * 32, planes * 8), cl::NDRange(32, 8), out, in, wx, wy, sx,
               sy, px, py, nx, reps);
    }
}

template <typename T>
void wrap(Param out, const Param in, const dim_t wx, const dim_t wy, const dim_t sx, const dim_t sy,
          const dim_t px, const dim_t py, const bool is_column) {
    static const ProgramSource source{kernel_src::wrap_cl, kernel_src::wrap_cl_len};
    BuildOptions opts;
    opts.type<T>().define("is_column", is_column ? "1" : "0");
    // std::make_unsigned_t does not compile for floating-point or complex types, so the branch has
    // to be dropped at compile time.
    if constexpr (std::is_integral<T>::value)
        opts.define("UT", typeName<std::make_unsigned_t<T>>());
    const dim_t *od = out.info.dims;
    // Counts the window positions along the padded extent: od[0] = 10, px = 1, wx = 3 and sx = 3
    // give (12 - 3) / 3 + 1 = 4.
    const dim_t nx = (od[0] + 2 * px - wx) / sx + 1;
    const dim_t ny = (od[1] + 2 * py - wy) / sy + 1;
    const dim_t groups_x = (od[0] + 31) / 32, groups_y = (od[1] + 7) / 8;
    cl::Kernel kern = getKernel("wrap", {source}, "wrap_kernel", opts);
    launch(kern, cl::NDRange(size_t(groups_x * od[2]) * 32, size_t(groups_y * od[3]) * 8),
           cl::NDRange(32, 8), out, in, wx, wy, sx, sy, px, py, nx, ny, groups_x, groups_y);
}

QL_INSTANCES(unwrap, QL_TYPE_TABLE)
QL_INSTANCES(wrap, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace opencl
