// The strided copy launcher: gathers an array of any layout into a buffer that
// is dense along dimension 0, through the kernel "memcopy_kernel", built once
// per device and element type by the shared launch helper.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <Param.hpp>
#include <cl_api.hpp>
#include <types.hpp>

#include <ql/defines.h>

#include <cstdint>

namespace opencl {

namespace kernel {

// Four extents or strides, passed to kernels by value (32 bytes).
struct dims_t {
    dim_t dim[4];
};
static_assert(sizeof(dims_t) == 32, "dims_t is a 32-byte wire format");

inline dims_t toDimsT(const dim_t *values) {
    return dims_t{{values[0], values[1], values[2], values[3]}};
}

// Work-group layout of one strided copy. Dimensions 2 and 3 of the region
// are folded into the group counts of NDRange dimensions 0 and 1.
struct MemcopyGeometry {
    size_t local[2];
    size_t global[2];
    int groups[2];  // groups per index of dimension 2 and of dimension 3
};

// Groups of 256 x 1 for a one-dimensional region, 32 x 8 otherwise.
inline MemcopyGeometry memcopyGeometry(const dim_t *idims, unsigned ndims) {
    MemcopyGeometry g{};
    g.local[0] = ndims == 1 ? 256 : 32;
    g.local[1] = ndims == 1 ? 1 : 8;
    for (int k = 0; k < 2; k++) {
        const auto extent = static_cast<std::uint64_t>(idims[k]);
        g.groups[k] = static_cast<int>((extent + g.local[k] - 1) / g.local[k]);
    }
    g.global[0] = static_cast<size_t>(g.groups[0]) * static_cast<size_t>(idims[2]) * g.local[0];
    g.global[1] = static_cast<size_t>(g.groups[1]) * static_cast<size_t>(idims[3]) * g.local[1];
    return g;
}

// Copies the region idims of in (element (0,0,0,0) at offset, strides
// istrides) to out, element (i0, i1, i2, i3) at i0 + i1 * ostrides[1] +
// i2 * ostrides[2] + i3 * ostrides[3]; ostrides[0] is not read. Returns once
// enqueued (after the queue finishes in synchronous mode).
template <typename T>
void memcopy(cl::Buffer out, const dim_t *ostrides, const cl::Buffer in, const dim_t *idims,
             const dim_t *istrides, dim_t offset, unsigned ndims) {
    static const ProgramSource source{kernel_src::memcopy_cl, kernel_src::memcopy_cl_len};
    cl::Kernel kern = getKernel("memcopy", {source}, "memcopy_kernel", BuildOptions().type<T>());
    const MemcopyGeometry g = memcopyGeometry(idims, ndims);
    launch(kern, cl::NDRange(g.global[0], g.global[1]), cl::NDRange(g.local[0], g.local[1]), out,
           toDimsT(ostrides), in, toDimsT(idims), toDimsT(istrides), offset, g.groups[0],
           g.groups[1]);
}

}  // namespace kernel
}  // namespace opencl
