// Harris corners on the CUDA backend: the products of the image derivatives,
// the response det - k * trace^2 of the smoothed products, and the strict
// local maxima, each claiming a candidate slot with an atomic counter.
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <err_cuda.hpp>
#include <kernel/launch.hpp>
#include <kernel/vision/corner_kernels.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kHarrisBlock = 16;

// The derivative, the products and the response, shared with the OpenCL
// program.
#define QL_HARRIS_FN      \
    template <typename T> \
    __device__ __forceinline__
#define QL_HARRIS_PTR
#include <vision/harris_rules.h>

template <typename T>
__global__ void __launch_bounds__(kHarrisBlock *kHarrisBlock)
    second_order_deriv(T *ixx_out, T *ixy_out, T *iyy_out, const T *in, unsigned d0, unsigned d1,
                       BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned i = block.x * kHarrisBlock + threadIdx.x;
    const unsigned j = block.y * kHarrisBlock + threadIdx.y;
    if (i >= d0 || j >= d1) return;
    ql_harris_products(ixx_out, ixy_out, iyy_out, in, i, j, d0, d1);
}

template <typename T>
__global__ void __launch_bounds__(kHarrisBlock *kHarrisBlock)
    harris_responses(T *resp_out, unsigned idim0, unsigned idim1, const T *ixx_in, const T *ixy_in,
                     const T *iyy_in, float k_thr, unsigned border_len, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned x = block.x * kHarrisBlock + threadIdx.x + border_len;
    const unsigned y = block.y * kHarrisBlock + threadIdx.y + border_len;
    if (x >= idim1 - border_len || y >= idim0 - border_len) return;
    const unsigned at = x * idim0 + y;
    resp_out[at] = ql_harris_response(ixx_in[at], ixy_in[at], iyy_in[at], k_thr);
}

// The larger of two responses, a NaN taken as it comes.
struct Larger {
    template <typename T>
    __device__ __forceinline__ T operator()(T a, T b) const {
        return a > b ? a : b;
    }
};

template <typename T>
__global__ void __launch_bounds__(kHarrisBlock *kHarrisBlock)
    non_maximal(float *x_out, float *y_out, float *resp_out, unsigned *count, unsigned idim0,
                unsigned idim1, const T *resp_in, float min_resp, unsigned border_len,
                unsigned max_corners, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned r = border_len + 1;
    const unsigned x = block.x * kHarrisBlock + threadIdx.x + r;
    const unsigned y = block.y * kHarrisBlock + threadIdx.y + r;
    if (x >= idim1 - r || y >= idim0 - r) return;
    const T v = resp_in[x * idim0 + y];
    const T m = ql_neighbour_max<Larger>(resp_in, idim0, y, x);
    if (!(v > m && v >= T(min_resp))) return;
    appendCorner(x_out, y_out, resp_out, count, max_corners, x, y, float(v));
}

}  // namespace

template <typename T>
void harrisProducts(Param<T> ixx, Param<T> ixy, Param<T> iyy, CParam<T> in) {
    const unsigned d0 = unsigned(in.dims[0]), d1 = unsigned(in.dims[1]);
    const LaunchGeometry geometry = blocksOver(dim3(kHarrisBlock, kHarrisBlock),
                                               divUp(d0, kHarrisBlock), divUp(d1, kHarrisBlock));
    QL_CUDA_RUN(second_order_deriv<T>, geometry, ixx.pointer, ixy.pointer, iyy.pointer, in.pointer,
                d0, d1, geometry.grid);
}

template <typename T>
unsigned harrisCorners(Param<float> x, Param<float> y, Param<float> score, CParam<T> ixx,
                       CParam<T> ixy, CParam<T> iyy, float kThr, float minResponse,
                       unsigned border) {
    const unsigned d0 = unsigned(ixx.dims[0]), d1 = unsigned(ixx.dims[1]);
    Scratch<T> responses(dim_t(d0) * d1);
    const cudaStream_t stream = deviceStream(activeDeviceIndex());
    // Pixels within the border get no response: they read as 0.
    QL_CUDA_CHECK(cudaMemsetAsync(responses.pointer, 0, size_t(d0) * d1 * sizeof(T), stream));
    // The grid's x runs along the columns (dimension 1).
    const LaunchGeometry respond = blocksOver(dim3(kHarrisBlock, kHarrisBlock),
                                              divUp(dim_t(d1) - 2 * dim_t(border), kHarrisBlock),
                                              divUp(dim_t(d0) - 2 * dim_t(border), kHarrisBlock));
    QL_CUDA_RUN(harris_responses<T>, respond, responses.pointer, d0, d1, ixx.pointer, ixy.pointer,
                iyy.pointer, kThr, border, respond.grid);
    Scratch<unsigned> counter(1);
    QL_CUDA_CHECK(cudaMemsetAsync(counter.pointer, 0, sizeof(unsigned), stream));
    const dim_t r = dim_t(border) + 1;
    const LaunchGeometry maxima =
        blocksOver(dim3(kHarrisBlock, kHarrisBlock), divUp(dim_t(d1) - 2 * r, kHarrisBlock),
                   divUp(dim_t(d0) - 2 * r, kHarrisBlock));
    QL_CUDA_RUN(non_maximal<T>, maxima, x.pointer, y.pointer, score.pointer, counter.pointer, d0,
                d1, static_cast<const T *>(responses.pointer), minResponse, border,
                unsigned(x.dims[0]), maxima.grid);
    unsigned found = 0;
    QL_CUDA_CHECK(
        cudaMemcpyAsync(&found, counter.pointer, sizeof(unsigned), cudaMemcpyDeviceToHost, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));
    return found;
}

QL_INSTANCES(harrisProducts, QL_HARRIS_TYPES)
QL_INSTANCES(harrisCorners, QL_HARRIS_TYPES)

}  // namespace kernel
}  // namespace cuda
