// Launchers of the generator kernels: identity, iota, range, diagonals and
// triangles. Each builds its program once per device and specialisation
// through the shared launch helper and enqueues one kernel on the active
// queue (finished there in synchronous mode); OpenCL failures become
// QlError (101 for status -4, else 998). Work without elements is not
// enqueued.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <kernel/typed_options.hpp>

#include <Param.hpp>
#include <types.hpp>

#include <ql/dim4.hpp>

#include <cstdint>

namespace opencl {

namespace kernel {

// Work-groups that cover extent elements in tiles of tile.
inline size_t groupsOf(dim_t extent, size_t tile) {
    return static_cast<size_t>((static_cast<std::uint64_t>(extent) + tile - 1) / tile);
}

template <typename T>
BuildOptions unitOptions() {
    BuildOptions opts;
    opts.define("T", typeName<T>());
    defineConstant<T>(opts, "ONE", 1);
    defineConstant<T>(opts, "ZERO", 0);
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    return opts;
}

// 1 where the row index equals the column index, else 0, in every matrix.
template <typename T>
void identity(Param out) {
    static const ProgramSource source{kernel_src::identity_cl, kernel_src::identity_cl_len};
    const dim_t *d = out.info.dims;
    const size_t groups_x = groupsOf(d[0], 32), groups_y = groupsOf(d[1], 8);
    cl::Kernel kern = getKernel("identity", {source}, "identity_kernel", unitOptions<T>());
    launch(kern, cl::NDRange(groups_x * 32 * d[2], groups_y * 8 * d[3]), cl::NDRange(32, 8), out,
           static_cast<int>(groups_x), static_cast<int>(groups_y));
}

// The ramps serve 512 x 32 elements of a matrix per work-group of 32 x 8.
struct RampGrid {
    cl::NDRange global;
    int blocksPerMatX;
    int blocksPerMatY;
};

inline RampGrid rampGrid(const KParam &out) {
    const size_t bx = groupsOf(out.dims[0], 512), by = groupsOf(out.dims[1], 32);
    return {cl::NDRange(32 * bx * out.dims[2], 8 * by * out.dims[3], 1), static_cast<int>(bx),
            static_cast<int>(by)};
}

// The column-major index within sdims, repeated over out (tdims tiles).
template <typename T>
void iota(Param out, const ql::dim4 &sdims, const ql::dim4 &tdims) {
    static const ProgramSource source{kernel_src::ramps_cl, kernel_src::ramps_cl_len};
    const RampGrid g = rampGrid(out.info);
    cl::Kernel kern = getKernel("ramps", {source}, "iota_kernel", BuildOptions().type<T>());
    launch(kern, g.global, cl::NDRange(32, 8, 1), out, static_cast<int>(sdims[0]),
           static_cast<int>(sdims[1]), static_cast<int>(sdims[2]), static_cast<int>(sdims[3]),
           static_cast<int>(tdims[0]), static_cast<int>(tdims[1]), static_cast<int>(tdims[2]),
           static_cast<int>(tdims[3]), g.blocksPerMatX, g.blocksPerMatY);
}

// Every element its index along dim (0 to 3).
template <typename T>
void range(Param out, const int dim) {
    static const ProgramSource source{kernel_src::ramps_cl, kernel_src::ramps_cl_len};
    const RampGrid g = rampGrid(out.info);
    cl::Kernel kern = getKernel("ramps", {source}, "range_kernel", BuildOptions().type<T>());
    launch(kern, g.global, cl::NDRange(32, 8, 1), out, dim, g.blocksPerMatX, g.blocksPerMatY);
}

template <typename T>
BuildOptions diagonalOptions() {
    BuildOptions opts;
    opts.define("T", typeName<T>());
    defineConstant<T>(opts, "ZERO", 0);
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    return opts;
}

// Matrix b of out holds column b of in on diagonal num, zeros elsewhere.
template <typename T>
void diagCreate(Param out, const Param in, const int num) {
    static const ProgramSource source{kernel_src::diagonal_cl, kernel_src::diagonal_cl_len};
    const BuildOptions opts = diagonalOptions<T>();
    const dim_t *d = out.info.dims;
    const size_t groups_x = groupsOf(d[0], 32), groups_y = groupsOf(d[1], 8);
    cl::Kernel kern = getKernel("diagonal", {source}, "diagCreateKernel", opts);
    launch(kern, cl::NDRange(groups_x * 32 * d[2], groups_y * 8), cl::NDRange(32, 8), out, in, num,
           static_cast<int>(groups_x));
}

// Column (z, w) of out holds diagonal num of matrix (z, w) of in.
template <typename T>
void diagExtract(Param out, const Param in, const int num) {
    static const ProgramSource source{kernel_src::diagonal_cl, kernel_src::diagonal_cl_len};
    const BuildOptions opts = diagonalOptions<T>();
    const dim_t *d = out.info.dims;
    cl::Kernel kern = getKernel("diagonal", {source}, "diagExtractKernel", opts);
    launch(kern, cl::NDRange(groupsOf(d[0], 256) * 256, d[2] * d[3]), cl::NDRange(256, 1), out, in,
           num, static_cast<int>(d[2]));
}

// The chosen triangle of every matrix of in, zeros elsewhere, 1 on the main
// diagonal with is_unit_diag. out and in may be the same buffer.
template <typename T, bool is_upper, bool is_unit_diag>
void triangle(Param out, const Param in) {
    static const ProgramSource source{kernel_src::triangle_cl, kernel_src::triangle_cl_len};
    BuildOptions opts;
    opts.define("T", typeName<T>())
        .define("is_upper", is_upper ? "1" : "0")
        .define("is_unit_diag", is_unit_diag ? "1" : "0");
    defineConstant<T>(opts, "ZERO", 0);
    defineConstant<T>(opts, "ONE", 1);
    if (isDoubleType<T>()) opts.define("USE_DOUBLE");
    const dim_t *d = out.info.dims;
    const size_t groups_x = groupsOf(d[0], 128), groups_y = groupsOf(d[1], 32);
    cl::Kernel kern = getKernel("triangle", {source}, "triangle_kernel", opts);
    launch(kern, cl::NDRange(groups_x * 32 * d[2], groups_y * 8 * d[3]), cl::NDRange(32, 8), out,
           in, static_cast<int>(groups_x), static_cast<int>(groups_y));
}

}  // namespace kernel
}  // namespace opencl
