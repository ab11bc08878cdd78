// Launchers of the shape kernels: join, reorder, shift, tile and select, and
// the build options of the transpose programs (their launchers are in
// transpose.cpp). Each builds its program once per device and specialisation
// through the shared launch helper and enqueues one launch on the active
// queue; work without elements is not enqueued. Records are read through
// their own offsets and strides, dimension 0 included.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <Param.hpp>
#include <types.hpp>

#include <plans/shape_rules.hpp>

#include <ql/defines.h>

#include <string>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace shape_detail {

inline const ProgramSource &batchSource() {
    static const ProgramSource source{kernel_src::batch_cl, kernel_src::batch_cl_len};
    return source;
}

// The kernel of one program made of the shared batch helpers and source.
inline cl::Kernel batchKernel(const char *key, const ProgramSource &source, const char *name,
                              const std::string &options) {
    return getKernel(key, {batchSource(), source}, name, options);
}

// Groups of local0 x local1 work-items, blocksPerMatX x blocksPerMatY of
// them per matrix, each covering elemsX x elemsY elements.
struct BatchRange {
    common::BatchLayout layout;
    cl::NDRange global;
    cl::NDRange local;
};

inline BatchRange batchRange(const dim_t *dims, dim_t elemsX, dim_t elemsY, size_t local0,
                             size_t local1) {
    const common::BatchLayout l = common::batchLayout(dims, elemsX, elemsY);
    const bool empty = !common::hasElements(dims);
    return BatchRange{l,
                      cl::NDRange(empty ? 0 : static_cast<size_t>(l.groupsX) * local0,
                                  empty ? 0 : static_cast<size_t>(l.groupsY) * local1),
                      cl::NDRange(local0, local1)};
}

}  // namespace shape_detail

// Copies in into out with in's element (x, y, z, w) at out's
// (x + offset[0], ..., w + offset[3]).
template <typename T>
void join(Param out, const Param in, const dim_t *offset) {
    static const ProgramSource source{kernel_src::join_cl, kernel_src::join_cl_len};
    cl::Kernel kern =
        shape_detail::batchKernel("join", source, "join_kernel", BuildOptions().type<T>());
    const auto r = shape_detail::batchRange(in.info.dims, 256, 32, 32, 8);
    launch(kern, r.global, r.local, out, in, offset[0], offset[1], offset[2], offset[3],
           r.layout.blocksPerMatX, r.layout.blocksPerMatY);
}

// out(o0, o1, o2, o3) = in at index ok along input dimension rdims[k].
template <typename T>
void reorder(Param out, const Param in, const dim_t *rdims) {
    static const ProgramSource source{kernel_src::reorder_cl, kernel_src::reorder_cl_len};
    cl::Kernel kern =
        shape_detail::batchKernel("reorder", source, "reorder_kernel", BuildOptions().type<T>());
    const auto r = shape_detail::batchRange(out.info.dims, 512, 32, 32, 8);
    launch(kern, r.global, r.local, out, in, static_cast<int>(rdims[0]), static_cast<int>(rdims[1]),
           static_cast<int>(rdims[2]), static_cast<int>(rdims[3]), r.layout.blocksPerMatX,
           r.layout.blocksPerMatY);
}

// out(o) = in((o - sdims) modulo the extents), per dimension.
template <typename T>
void shift(Param out, const Param in, const int *sdims) {
    static const ProgramSource source{kernel_src::shift_cl, kernel_src::shift_cl_len};
    cl::Kernel kern =
        shape_detail::batchKernel("shift", source, "shift_kernel", BuildOptions().type<T>());
    const dim_t *dims = out.info.dims;
    dim_t d[4] = {0, 0, 0, 0};
    if (common::hasElements(dims)) {
        for (int k = 0; k < 4; k++) d[k] = common::shiftReadOffset(sdims[k], dims[k]);
    }
    const auto r = shape_detail::batchRange(dims, 128, 32, 32, 8);
    launch(kern, r.global, r.local, out, in, d[0], d[1], d[2], d[3], r.layout.blocksPerMatX,
           r.layout.blocksPerMatY);
}

// out(o) = in(o modulo in's extents).
template <typename T>
void tile(Param out, const Param in) {
    static const ProgramSource source{kernel_src::tile_cl, kernel_src::tile_cl_len};
    cl::Kernel kern =
        shape_detail::batchKernel("tile", source, "tile_kernel", BuildOptions().type<T>());
    const auto r = shape_detail::batchRange(out.info.dims, 512, 32, 32, 8);
    launch(kern, r.global, r.local, out, in, r.layout.blocksPerMatX, r.layout.blocksPerMatY);
}

namespace shape_detail {

constexpr int kTileDim = 32;
constexpr int kThreadsY = 8;

template <typename T>
std::string transposeOptions(bool conjugate, bool is32multiple) {
    BuildOptions opts;
    opts.define("TILE_DIM", std::to_string(kTileDim))
        .define("THREADS_Y", std::to_string(kThreadsY))
        .define("IS32MULTIPLE", is32multiple ? "1" : "0")
        .define("DOCONJUGATE", conjugate && isComplexType<T>() ? "1" : "0")
        .template type<T>();
    return opts.str();
}

inline const ProgramSource &transposeOpSource() {
    static const ProgramSource source{kernel_src::transpose_op_cl, kernel_src::transpose_op_cl_len};
    return source;
}

inline bool is32multiple(const dim_t *dims) {
    return dims[0] % kTileDim == 0 && dims[1] % kTileDim == 0;
}

}  // namespace shape_detail

namespace shape_detail {

inline const ProgramSource &selectSource() {
    static const ProgramSource source{kernel_src::select_cl, kernel_src::select_cl_len};
    return source;
}

// One element per work-item: groups of 32 x 8, or 256 x 1 for a column.
inline BatchRange selectRange(const dim_t *dims) {
    const bool column = dims[1] == 1 && dims[2] == 1 && dims[3] == 1;
    const size_t l0 = column ? 256 : 32, l1 = column ? 1 : 8;
    return batchRange(dims, static_cast<dim_t>(l0), static_cast<dim_t>(l1), l0, l1);
}

}  // namespace shape_detail

template <typename T>
void select(Param out, const Param cond, const Param a, const Param b) {
    using namespace shape_detail;
    cl::Kernel kern =
        batchKernel("select", selectSource(), "select_kernel", BuildOptions().type<T>());
    const auto r = selectRange(out.info.dims);
    launch(kern, r.global, r.local, out, cond, a, b, r.layout.blocksPerMatX,
           r.layout.blocksPerMatY);
}

template <typename T, bool flip>
void select_scalar(Param out, const Param cond, const Param a, const T b) {
    using namespace shape_detail;
    cl::Kernel kern =
        batchKernel("select", selectSource(), "select_scalar_kernel",
                    BuildOptions().define("flip", flip ? "1" : "0").template type<T>());
    const auto r = selectRange(out.info.dims);
    launch(kern, r.global, r.local, out, cond, a, b, r.layout.blocksPerMatX,
           r.layout.blocksPerMatY);
}

}  // namespace kernel
}  // namespace opencl
