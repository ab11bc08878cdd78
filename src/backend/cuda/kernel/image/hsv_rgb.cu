// The HSV and RGB conversion kernel and its launcher, one instance per
// element type and direction.
#include <image/color.hpp>

#include <kernel/launch.hpp>

#define QL_DEVICE_OP static __device__ __forceinline__
#include <image/image_rules.h>

namespace cuda {
namespace kernel {

namespace {

QL_DEFINE_HSV_RULES(float, , __float2int_rz)
QL_DEFINE_HSV_RULES(double, , __double2int_rz)

constexpr unsigned kTile = 16;

// One thread per pixel: the image of the batch is blockIdx.x / nBBS, the
// pixel (x, y) within it; the thread reads and writes all three planes.
template <typename T, bool isHSV2RGB>
__global__ void convert(Param<T> out, CParam<T> in, unsigned nBBS, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned b = block.x / nBBS;
    const dim_t x = dim_t(block.x - b * nBBS) * blockDim.x + threadIdx.x;
    const dim_t y = dim_t(block.y) * blockDim.y + threadIdx.y;
    if (x >= out.dims[0] || y >= out.dims[1]) return;
    const dim_t i0 = x * in.strides[0] + y * in.strides[1] + b * in.strides[3];
    const dim_t o0 = x + y * out.strides[1] + b * out.strides[3];
    const T a0 = in.pointer[i0];
    const T a1 = in.pointer[i0 + in.strides[2]];
    const T a2 = in.pointer[i0 + 2 * in.strides[2]];
    T c0, c1, c2;
    if (isHSV2RGB)
        ql_hsv_to_rgb(a0, a1, a2, &c0, &c1, &c2);
    else
        ql_rgb_to_hsv(a0, a1, a2, &c0, &c1, &c2);
    out.pointer[o0] = c0;
    out.pointer[o0 + out.strides[2]] = c1;
    out.pointer[o0 + 2 * out.strides[2]] = c2;
}

}  // namespace

template <typename T, bool isHSV2RGB>
void hsv2rgb_convert(Param<T> out, CParam<T> in) {
    const dim3 threads(kTile, kTile);
    const dim_t nBBS = divUp(in.dims[0], kTile);
    const LaunchGeometry geometry =
        blocksOver(threads, nBBS * in.dims[3], divUp(in.dims[1], kTile));
    QL_CUDA_RUN((convert<T, isHSV2RGB>), geometry, out, in, static_cast<unsigned>(nBBS),
                geometry.grid);
}

template void hsv2rgb_convert<float, true>(Param<float>, CParam<float>);
template void hsv2rgb_convert<float, false>(Param<float>, CParam<float>);
template void hsv2rgb_convert<double, true>(Param<double>, CParam<double>);
template void hsv2rgb_convert<double, false>(Param<double>, CParam<double>);

}  // namespace kernel
}  // namespace cuda
