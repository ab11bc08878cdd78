// The three-dimensional morphology kernels and their launcher: one kernel
// per element type, operation and odd window length 3 to 7, with the mask in
// constant memory of this unit and a shared tile of the block's 8 x 8 x 8
// elements and their halo.
#include <image/morph.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <kernel/image/morph_ops.hpp>
#include <err_cuda.hpp>
#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr int kMorph3dBlock = 8;

__constant__ __align__(8) unsigned char cMorph3dMask[MAX_MORPH3D_LEN * MAX_MORPH3D_LEN *
                                                     MAX_MORPH3D_LEN * sizeof(double)];

// Grid x walks the blocks of dims 0 and 3, grid y and z those of dims 1 and
// 2.
template <typename T, bool isDilation, int windLen>
__global__ void __launch_bounds__(kMorph3dBlock *kMorph3dBlock *kMorph3dBlock)
    morph3dKernel(Param<T> out, CParam<T> in, int nBBS, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    constexpr int h = windLen / 2;
    const int tileX = int(blockDim.x) + 2 * h, tileY = int(blockDim.y) + 2 * h,
              tileZ = int(blockDim.z) + 2 * h;
    T *tile = dynamicSharedMemory<T>();
    const unsigned b3 = block.x / unsigned(nBBS);
    const dim_t x0 = dim_t(block.x - b3 * unsigned(nBBS)) * blockDim.x;
    const dim_t y0 = dim_t(block.y) * blockDim.y, z0 = dim_t(block.z) * blockDim.z;
    const T *src = in.pointer + b3 * in.strides[3];
    const dim_t d0 = in.dims[0], d1 = in.dims[1], d2 = in.dims[2];
    for (int c = threadIdx.z; c < tileZ; c += blockDim.z) {
        const dim_t z = clampIndex(z0 + c - h, d2);
        for (int b = threadIdx.y; b < tileY; b += blockDim.y) {
            const dim_t y = clampIndex(y0 + b - h, d1);
            for (int a = threadIdx.x; a < tileX; a += blockDim.x) {
                const dim_t x = clampIndex(x0 + a - h, d0);
                tile[a + (b + c * tileY) * tileX] =
                    src[x * in.strides[0] + y * in.strides[1] + z * in.strides[2]];
            }
        }
    }
    __syncthreads();
    const dim_t gx = x0 + threadIdx.x, gy = y0 + threadIdx.y, gz = z0 + threadIdx.z;
    if (gx >= d0 || gy >= d1 || gz >= d2) return;
    const T *mask = reinterpret_cast<const T *>(cMorph3dMask);
    T acc = tile[(threadIdx.x + h) + ((threadIdx.y + h) + (threadIdx.z + h) * tileY) * tileX];
    QL_UNROLL
    for (int k = 0; k < windLen; ++k) {
        QL_UNROLL
        for (int j = 0; j < windLen; ++j) {
            QL_UNROLL
            for (int i = 0; i < windLen; ++i) {
                if (selects(mask[i + (j + k * windLen) * windLen]))
                    acc = MorphOp<T, isDilation>::apply(
                        acc, tile[(threadIdx.x + i) +
                                  ((threadIdx.y + j) + (threadIdx.z + k) * tileY) * tileX]);
            }
        }
    }
    out.pointer[gx * out.strides[0] + gy * out.strides[1] + gz * out.strides[2] +
                b3 * out.strides[3]] = acc;
}

template <typename T, bool isDilation, int windLen>
void launchMorph3d(Param<T> out, CParam<T> in) {
    const dim_t nBBS = divUp(in.dims[0], kMorph3dBlock);
    const int tile = kMorph3dBlock + 2 * (windLen / 2);
    const LaunchGeometry geometry =
        blocksOver(dim3(kMorph3dBlock, kMorph3dBlock, kMorph3dBlock), nBBS * in.dims[3],
                   divUp(in.dims[1], kMorph3dBlock), divUp(in.dims[2], kMorph3dBlock),
                   size_t(tile) * size_t(tile) * size_t(tile) * sizeof(T));
    QL_CUDA_RUN((morph3dKernel<T, isDilation, windLen>), geometry, out, in, int(nBBS),
                geometry.grid);
}

}  // namespace

template <typename T, bool isDilation>
void morph3d(Param<T> out, CParam<T> in, CParam<T> mask, int windLen) {
    QL_CUDA_CHECK(cudaMemcpyToSymbolAsync(
        cMorph3dMask, mask.pointer, size_t(windLen) * size_t(windLen) * size_t(windLen) * sizeof(T),
        0, cudaMemcpyDeviceToDevice, cuda::deviceStream(cuda::activeDeviceIndex())));
    switch (windLen) {
        case 3:
            launchMorph3d<T, isDilation, 3>(out, in);
            break;
        case 5:
            launchMorph3d<T, isDilation, 5>(out, in);
            break;
        case 7:
            launchMorph3d<T, isDilation, 7>(out, in);
            break;
        default:
            QL_ERROR("Volume morphology windows have an odd length of 3 to 7", QL_ERR_INVALID_SIZE);
    }
}

QL_MORPH_INSTANCES(morph3d)

}  // namespace kernel
}  // namespace cuda
