// What the launchers of the general gather and assignment kernels and of the
// lookup kernel (declared in index.hpp) share: groups of 32 x 8 work-items
// over dimensions 0 and 1, dimensions 2 and 3 folded into the group counts;
// programs built once per device and specialisation by the shared launch
// helper.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <array/index.hpp>

#include <array>
#include <cstdint>
#include <type_traits>

namespace opencl {

namespace kernel {

// Declared identically in index.cl.
struct IndexKernelParam_t {
    dim_t offs[4];
    dim_t steps[4];
    dim_t idxOffs[4];
    cl_char isSeq[4];
    cl_char pad[4];
};
static_assert(sizeof(IndexKernelParam_t) == 104, "the record's layout is shared with index.cl");
using AssignKernelParam_t = IndexKernelParam_t;

// The index buffers of the four dimensions (null where a sequence walks).
using IndexBuffers = std::array<cl_mem, 4>;

constexpr size_t kTileX = 32;
constexpr size_t kTileY = 8;

struct TileRange {
    cl::NDRange global;
    int nBBS0;
    int nBBS1;
};

inline TileRange tileRange(const KParam &work) {
    const dim_t *d = work.dims;
    TileRange t;
    t.nBBS0 =
        static_cast<int>((d[0] + static_cast<dim_t>(kTileX) - 1) / static_cast<dim_t>(kTileX));
    t.nBBS1 =
        static_cast<int>((d[1] + static_cast<dim_t>(kTileY) - 1) / static_cast<dim_t>(kTileY));
    t.global = cl::NDRange(static_cast<size_t>(t.nBBS0) * kTileX * static_cast<size_t>(d[2]),
                           static_cast<size_t>(t.nBBS1) * kTileY * static_cast<size_t>(d[3]));
    return t;
}

inline cl::Kernel indexProgramKernel(const char *name, const std::string &options) {
    static const ProgramSource trim{kernel_src::trim_index_cl, kernel_src::trim_index_cl_len};
    static const ProgramSource src{kernel_src::index_cl, kernel_src::index_cl_len};
    return getKernel("index", {trim, src}, name, options);
}

// The record of walk and the index arrays' records idx, and their buffers
// (null where a sequence walks).
IndexKernelParam_t indexRecord(const common::IndexWalk &walk, const IndexParams &idx,
                               IndexBuffers &buffers);

}  // namespace kernel
}  // namespace opencl
