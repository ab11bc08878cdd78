// The copy kernels and their launchers (declared in kernel/memcopy.hpp).
// Device code: included only by the .cu files that instantiate them.
//
// Both kernels fold dimension 2 into grid x and dimension 3 into grid y.
// The grid's y extent is capped at the device limit; the blocks past it are
// covered by looping over grid y, so a 1 x N row of any length is copied in
// one launch. Element offsets are computed in 64 bits.
#pragma once

#include <kernel/convert.hpp>
#include <kernel/launch.hpp>
#include <kernel/memcopy.hpp>
#include <tables/instances.hpp>

#include <Param.hpp>

#include <algorithm>

namespace cuda {
namespace kernel {

// Four extents or strides narrowed to 32 bits, passed by value.
struct dims_t {
    int dim[4];
};

namespace copy_detail {

constexpr unsigned maxGridY = 65535;

inline dims_t narrow(const dim_t *values) {
    dims_t out;
    for (int i = 0; i < 4; i++) out.dim[i] = static_cast<int>(values[i]);
    return out;
}

// Blocks of dimensions 1 and 3 beyond the grid's y limit are looped over.
inline unsigned gridRows(dim_t rows) {
    return static_cast<unsigned>(std::min<dim_t>(rows, maxGridY));
}

}  // namespace copy_detail

template <typename T>
__global__ void memcopy_kernel(T *out, dims_t ostrides, const T *in, dims_t idims, dims_t istrides,
                               unsigned blocks_x, unsigned blocks_y) {
    const unsigned id2 = blockIdx.x / blocks_x;
    const unsigned group_id_0 = blockIdx.x - id2 * blocks_x;
    const int id0 = static_cast<int>(group_id_0 * blockDim.x + threadIdx.x);
    if (id0 >= idims.dim[0] || static_cast<int>(id2) >= idims.dim[2]) return;

    const unsigned rows = blocks_y * static_cast<unsigned>(idims.dim[3]);
    for (unsigned by = blockIdx.y; by < rows; by += gridDim.y) {
        const unsigned id3 = by / blocks_y;
        const unsigned group_id_1 = by - id3 * blocks_y;
        const int id1 = static_cast<int>(group_id_1 * blockDim.y + threadIdx.y);
        if (id1 >= idims.dim[1] || static_cast<int>(id3) >= idims.dim[3]) continue;
        const long long o = id3 * static_cast<long long>(ostrides.dim[3]) +
                            id2 * static_cast<long long>(ostrides.dim[2]) +
                            id1 * static_cast<long long>(ostrides.dim[1]) + id0;
        const long long i = id3 * static_cast<long long>(istrides.dim[3]) +
                            id2 * static_cast<long long>(istrides.dim[2]) +
                            id1 * static_cast<long long>(istrides.dim[1]) +
                            id0 * static_cast<long long>(istrides.dim[0]);
        out[o] = in[i];
    }
}

template <typename T>
void memcopy(T *out, const dim_t *ostrides, const T *in, const dim_t *idims, const dim_t *istrides,
             unsigned ndims) {
    using namespace copy_detail;
    const dim3 threads = ndims == 1 ? dim3(256, 1, 1) : dim3(32, 8, 1);
    const dim_t blocks_x = divUp(idims[0], threads.x);
    const dim_t blocks_y = divUp(idims[1], threads.y);
    const dim3 blocks(static_cast<unsigned>(blocks_x * idims[2]), gridRows(blocks_y * idims[3]), 1);

    QL_CUDA_RUN(memcopy_kernel<T>, exactGrid(blocks, threads), out, narrow(ostrides), in,
                narrow(idims), narrow(istrides), static_cast<unsigned>(blocks_x),
                static_cast<unsigned>(blocks_y));
}

template <typename inType, typename outType, bool same_dims>
__global__ void copy_kernel(Param<outType> dst, CParam<inType> src, outType default_value,
                            double factor, dims_t trgt, unsigned blk_x, unsigned blk_y) {
    const unsigned gz = blockIdx.x / blk_x;
    const unsigned blockIdx_x = blockIdx.x - gz * blk_x;
    const dim_t gx = blockIdx_x * blockDim.x + threadIdx.x;
    const dim_t loop_offset = blockDim.x * blk_x;
    if (gz >= dst.dims[2]) return;

    const dim_t istride0 = src.strides[0];
    const dim_t ostride0 = dst.strides[0];
    const dim_t rows = blk_y * dst.dims[3];
    for (dim_t by = blockIdx.y; by < rows; by += gridDim.y) {
        const dim_t gw = by / blk_y;
        const dim_t gy = (by - gw * blk_y) * blockDim.y + threadIdx.y;
        if (gy >= dst.dims[1] || gw >= dst.dims[3]) continue;

        const inType *in =
            src.pointer + gw * src.strides[3] + gz * src.strides[2] + gy * src.strides[1];
        outType *out =
            dst.pointer + gw * dst.strides[3] + gz * dst.strides[2] + gy * dst.strides[1];
        const bool inside =
            same_dims ||
            (gy < trgt.dim[1] && gz < static_cast<unsigned>(trgt.dim[2]) && gw < trgt.dim[3]);
        for (dim_t rep = gx; rep < dst.dims[0]; rep += loop_offset) {
            if (same_dims || (inside && rep < trgt.dim[0])) {
                out[rep * ostride0] = copyValue<outType>(in[rep * istride0], factor);
            } else {
                out[rep * ostride0] = default_value;
            }
        }
    }
}

template <typename inType, typename outType>
void copy(Param<outType> dst, CParam<inType> src, int ndims, outType default_value, double factor) {
    using namespace copy_detail;
    const dim3 threads(32, 8, 1);
    const dim_t blk_x = divUp(dst.dims[0], 256);
    const dim_t blk_y = divUp(dst.dims[1], ndims == 1 ? 1 : threads.y);
    const dim3 blocks(static_cast<unsigned>(blk_x * dst.dims[2]), gridRows(blk_y * dst.dims[3]), 1);

    dims_t trgt;
    bool same = true;
    for (int k = 0; k < 4; k++) {
        trgt.dim[k] = static_cast<int>(std::min(src.dims[k], dst.dims[k]));
        same = same && src.dims[k] == dst.dims[k];
    }

    const LaunchGeometry geometry = exactGrid(blocks, threads);
    if (same) {
        QL_CUDA_RUN((copy_kernel<inType, outType, true>), geometry, dst, src, default_value, factor,
                    trgt, static_cast<unsigned>(blk_x), static_cast<unsigned>(blk_y));
    } else {
        QL_CUDA_RUN((copy_kernel<inType, outType, false>), geometry, dst, src, default_value,
                    factor, trgt, static_cast<unsigned>(blk_x), static_cast<unsigned>(blk_y));
    }
}

}  // namespace kernel
}  // namespace cuda

// The converting launchers from input type code IN: to every type from a
// real input, to the complex types from a complex one.
#define QL_INSTANTIATE_COPIES_FROM_REAL(IN) QL_INSTANCES_AFTER(copy, IN, QL_CODES(QL_TYPE_TABLE))
#define QL_INSTANTIATE_COPIES_FROM_COMPLEX(IN) QL_INSTANCES_AFTER(copy, IN, QL_CODES_COMPLEX)
