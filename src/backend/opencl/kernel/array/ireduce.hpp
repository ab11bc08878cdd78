// The OpenCL minimum and maximum with index below the entry points: the line
// walker for short lines, the launchers of the two block-tree programs
// (built once per device and specialisation by the shared launch helper),
// the one- and two-pass drivers, the dimension dispatcher and the
// whole-array reduction. The geometry, the temporaries and the combine rule
// are those of the CUDA backend (reduce_geometry.hpp, ireduce_ops.hpp); the
// programs state the rule in OpenCL C (ireduce_ops.cl).
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <kernel/array/reduce_impl.hpp>

#include <Param.hpp>
#include <types.hpp>

#include <array/ireduce_ops.hpp>
#include <tables/optypes.hpp>
#include <plans/reduce_geometry.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace opencl {

namespace kernel {

// The one program of an element type and operator: the combine rule and the
// three kernels. Pass kinds, group shapes and the reduced dimension are
// kernel arguments, so a device builds one program per type and operator.
template <typename T, ql_op_t op>
cl::Kernel ireduceKernel(const char *name) {
    static const ProgramSource ops{kernel_src::ireduce_ops_cl, kernel_src::ireduce_ops_cl_len};
    static const ProgramSource line{kernel_src::ireduce_line_cl, kernel_src::ireduce_line_cl_len};
    static const ProgramSource first{kernel_src::ireduce_first_cl,
                                     kernel_src::ireduce_first_cl_len};
    static const ProgramSource other{kernel_src::ireduce_dim_cl, kernel_src::ireduce_dim_cl_len};
    constexpr bool complex = isComplexType<T>();
    BuildOptions opts;
    opts.type<T>()
        .define(op == ql_min_t ? "MIN_OP" : "MAX_OP")
        .define("CPLX", complex ? "1" : "0")
        .define("B8", std::is_same<T, char>::value ? "1" : "0")
        .define("NO_INDEX", std::to_string(common::kNoIndex) + "u")
        .define("init", initText<op, T>())
        .define("THREADS_PER_GROUP", std::to_string(common::kReduceBlockThreads))
        .define("THREADS_X", std::to_string(common::kReduceDimWidth))
        .define("MAX_DIMY", std::to_string(common::kReduceDimMaxHeight));
    if constexpr (complex) opts.define("R", typeName<typename common::ComplexTraits<T>::Part>());
    return getKernel("ireduce", {ops, line, first, other}, name, opts);
}

inline cl_mem memOf(const Param &p) { return p.data ? (*p.data)() : nullptr; }

// One work-item per output element walks its line; any layout of in.
template <typename T, ql_op_t op>
void ireduce_lines(Param out, Param loc, Param in, int dim) {
    constexpr size_t group = 256;
    const std::int64_t count = common::elementCount(out.info.dims);
    const size_t groups = static_cast<size_t>((count + group - 1) / group);
    launch(ireduceKernel<T, op>("ireduce_line"), cl::NDRange(groups * group), cl::NDRange(group),
           out, loc, in, dim, static_cast<cl_long>(count));
}

// One pass along dimension 0: for every group b of groups_x along a row and
// every row of in, the winner of the positions b covers into out at position
// b of the row, its position (is_first) or the index ilptr holds beside it
// into olptr, at out's offsets.
template <typename T, ql_op_t op>
void ireduce_first_launcher(Param out, cl_mem olptr, Param in, cl_mem ilptr, unsigned threads_x,
                            bool is_first, unsigned groups_x, unsigned groups_y) {
    // Flat groups of 256 hold 256 / threads_x rows.
    const unsigned repeat = common::firstDimRepeat(in.info.dims[0], groups_x, threads_x);
    const cl::NDRange local(common::kReduceBlockThreads, 1);
    const cl::NDRange global(
        size_t(groups_x) * common::kReduceBlockThreads * size_t(in.info.dims[2]),
        size_t(groups_y) * size_t(in.info.dims[3]));
    launch(ireduceKernel<T, op>("ireduce_first_kernel"), global, local, out, olptr, in, ilptr,
           groups_x, groups_y, repeat, threads_x, cl_int(is_first));
}

// One pass along dimension dim (1 to 3): groups[dim] groups along it, the
// other entries as in common::OtherDimGeometry.
template <typename T, ql_op_t op>
void ireduce_dim_launcher(Param out, cl_mem olptr, Param in, cl_mem ilptr, int dim,
                          unsigned threads_y, bool is_first, const unsigned *groups) {
    const cl::NDRange local(common::kReduceDimWidth, threads_y);
    const cl::NDRange global(size_t(groups[0]) * groups[2] * common::kReduceDimWidth,
                             size_t(groups[1]) * groups[3] * threads_y);
    launch(ireduceKernel<T, op>("ireduce_dim_kernel"), global, local, out, olptr, in, ilptr,
           groups[0], groups[1], groups[dim], cl_int(dim), cl_int(is_first));
}

// The temporaries go back to the memory manager on every exit, right after
// the last enqueue that uses them (the in-order queue runs later users after
// it).
template <typename T>
using IndexPartials = common::IndexPartials<Partials, T>;

template <typename T>
cl_mem indexMem(const IndexPartials<T> &tmp) {
    return memOf(tmp.idx.param());
}

template <typename T, ql_op_t op>
void ireduce_first(Param out, cl_mem loc, Param in) {
    const common::FirstDimGeometry g = common::firstDimGeometry(in.info.dims);
    if (g.blocks_x == 1) {
        ireduce_first_launcher<T, op>(out, loc, in, nullptr, g.threads_x, true, 1, g.blocks_y);
        return;
    }
    IndexPartials<T> tmp(out.info.dims, 0, g.blocks_x);
    ireduce_first_launcher<T, op>(tmp.val.param(), indexMem(tmp), in, nullptr, g.threads_x, true,
                                  g.blocks_x, g.blocks_y);
    ireduce_first_launcher<T, op>(out, loc, tmp.val.param(), indexMem(tmp), g.threads_x, false, 1,
                                  g.blocks_y);
}

template <typename T, ql_op_t op>
void ireduce_dim(Param out, cl_mem loc, Param in, int dim) {
    common::OtherDimGeometry g = common::otherDimGeometry(in.info.dims, dim);
    if (g.blocks[dim] == 1) {
        ireduce_dim_launcher<T, op>(out, loc, in, nullptr, dim, g.threads_y, true, g.blocks);
        return;
    }
    IndexPartials<T> tmp(out.info.dims, dim, g.blocks[dim]);
    ireduce_dim_launcher<T, op>(tmp.val.param(), indexMem(tmp), in, nullptr, dim, g.threads_y, true,
                                g.blocks);
    g.blocks[dim] = 1;
    ireduce_dim_launcher<T, op>(out, loc, tmp.val.param(), indexMem(tmp), dim, g.threads_y, false,
                                g.blocks);
}

// Block-tree passes: one, or two when one group cannot cover a line. in has
// unit stride along dimension 0; loc has out's layout (both are fresh
// packed arrays of one shape), so the passes address it with out's record.
template <typename T, ql_op_t op>
void ireduce(Param out, Param loc, Param in, int dim) {
    if (dim == 0)
        ireduce_first<T, op>(out, memOf(loc), in);
    else if (dim >= 1 && dim <= 3)
        ireduce_dim<T, op>(out, memOf(loc), in, dim);
}

// The winner of every element of in (at least one, unit stride along
// dimension 0) and its linear position: small contiguous inputs are finished
// on the host after one read, the rest after one pass along dimension 0 (a
// contiguous input as one row) into one slot per group and row.
template <typename T, ql_op_t op>
common::IndexSlot<T> ireduce_all(Param in) {
    const std::int64_t n = common::elementCount(in.info.dims);
    const common::WholeArrayPlan plan = common::wholeArrayPlan(in.info.dims, in.info.strides);
    if (plan.onHost) {
        std::vector<T> host(static_cast<size_t>(n));
        readToHost(host.data(), in, in.info.offset, n);
        return common::hostIReduce<op, T>(host.data(), n);
    }
    Param src = in;
    for (int k = 0; k < 4; k++) {
        src.info.dims[k] = plan.dims[k];
        src.info.strides[k] = plan.strides[k];
    }
    const common::FirstDimGeometry g = common::firstDimGeometry(src.info.dims);
    std::vector<T> vals;
    std::vector<uint> idx;
    {
        IndexPartials<T> tmp(src.info.dims, 0, g.blocks_x);
        ireduce_first_launcher<T, op>(tmp.val.param(), indexMem(tmp), src, nullptr, g.threads_x,
                                      true, g.blocks_x, g.blocks_y);
        const std::int64_t m = tmp.val.elements();
        vals.resize(static_cast<size_t>(m));
        idx.resize(static_cast<size_t>(m));
        readToHost(vals.data(), tmp.val.param(), 0, m);
        readToHost(idx.data(), tmp.idx.param(), 0, m);
    }
    return common::hostIReducePartials<op, T>(vals.data(), idx.data(),
                                              static_cast<std::int64_t>(vals.size()), g.blocks_x,
                                              src.info.dims[0]);
}

}  // namespace kernel
}  // namespace opencl
