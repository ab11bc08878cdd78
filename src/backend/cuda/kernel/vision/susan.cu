// SUSAN corners on the CUDA backend: the response of every pixel at least
// edge from a side (the summed similarity of the pixels of a circle around
// it, from a shared tile of the block and its apron), then the strict local
// maxima, each claiming an output slot with an atomic counter.
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <err_cuda.hpp>
#include <kernel/launch.hpp>
#include <kernel/vision/corner_kernels.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

#include <cmath>
#include <type_traits>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kSusanBlock = 16;

// The float response stored as T: integers truncated toward zero.
template <typename T>
__device__ __forceinline__ T fromFloat(float v) {
    return static_cast<T>(v);
}

// The larger of two responses; a NaN operand is ignored.
struct Greater {
    template <typename T>
    __device__ __forceinline__ T operator()(T a, T b) const {
        if constexpr (std::is_floating_point<T>::value) {
            if (a != a) return b;
            if (b != b) return a;
        }
        return a > b ? a : b;
    }
};

template <typename T>
__global__ void __launch_bounds__(kSusanBlock *kSusanBlock)
    susanKernel(T *out, const T *in, unsigned idim0, unsigned idim1, unsigned radius, float t,
                float g, unsigned edge, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    T *tile = dynamicSharedMemory<T>();
    const unsigned side = kSusanBlock + 2 * radius;
    const unsigned x0 = block.x * kSusanBlock + edge, y0 = block.y * kSusanBlock + edge;
    const unsigned x = x0 + threadIdx.x, y = y0 + threadIdx.y;
    const T m0 = (x < idim0 && y < idim1) ? in[y * idim0 + x] : T(0);
    for (unsigned b = threadIdx.y; b < side; b += kSusanBlock) {
        const unsigned py = y0 - radius + b;
        for (unsigned a = threadIdx.x; a < side; a += kSusanBlock) {
            const unsigned px = x0 - radius + a;
            tile[b * side + a] = (px < idim0 && py < idim1) ? in[py * idim0 + px] : m0;
        }
    }
    __syncthreads();
    if (x >= idim0 - edge || y >= idim1 - edge) return;
    const float c = static_cast<float>(m0);
    const int r = int(radius);
    float sum = 0.0f;
    for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) {
            if (i * i + j * j >= r * r) continue;
            const float m = static_cast<float>(
                tile[(int(threadIdx.y) + r + j) * int(side) + int(threadIdx.x) + r + i]);
            sum += expf(-powf((m - c) / t, 6.0f));
        }
    }
    out[y * idim0 + x] = fromFloat<T>(sum < g ? g - sum : 0.0f);
}

template <typename T>
__global__ void __launch_bounds__(kSusanBlock *kSusanBlock)
    nonMaxKernel(float *x_out, float *y_out, float *resp_out, unsigned *count, unsigned idim0,
                 unsigned idim1, const T *resp_in, unsigned edge, unsigned max_corners,
                 BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned r = edge + 1;
    const unsigned x = block.x * kSusanBlock + threadIdx.x + r;
    const unsigned y = block.y * kSusanBlock + threadIdx.y + r;
    if (x >= idim0 - r || y >= idim1 - r) return;
    const T v = resp_in[y * idim0 + x];
    const T m = ql_neighbour_max<Greater>(resp_in, idim0, x, y);
    if (!(v > m)) return;
    appendCorner(x_out, y_out, resp_out, count, max_corners, x, y, float(v));
}

}  // namespace

template <typename T>
unsigned susanCorners(Param<float> x, Param<float> y, Param<float> score, CParam<T> in,
                      unsigned radius, float diffThr, float geomThr, unsigned edge) {
    const unsigned d0 = unsigned(in.dims[0]), d1 = unsigned(in.dims[1]);
    const unsigned capacity = unsigned(x.dims[0]);
    Scratch<T> responses(dim_t(d0) * d1);
    const cudaStream_t stream = deviceStream(activeDeviceIndex());
    // Pixels within the edge get no response: they read as 0.
    QL_CUDA_CHECK(cudaMemsetAsync(responses.pointer, 0, size_t(d0) * d1 * sizeof(T), stream));
    const size_t side = kSusanBlock + 2 * size_t(radius);
    const LaunchGeometry respond =
        blocksOver(dim3(kSusanBlock, kSusanBlock), divUp(dim_t(d0) - 2 * dim_t(edge), kSusanBlock),
                   divUp(dim_t(d1) - 2 * dim_t(edge), kSusanBlock), 1, side * side * sizeof(T));
    QL_CUDA_RUN(susanKernel<T>, respond, responses.pointer, in.pointer, d0, d1, radius, diffThr,
                geomThr, edge, respond.grid);

    const unsigned r = edge + 1;
    const LaunchGeometry maxima =
        blocksOver(dim3(kSusanBlock, kSusanBlock), divUp(dim_t(d0) - 2 * dim_t(r), kSusanBlock),
                   divUp(dim_t(d1) - 2 * dim_t(r), kSusanBlock), 1);
    Scratch<unsigned> counter(1);
    QL_CUDA_CHECK(cudaMemsetAsync(counter.pointer, 0, sizeof(unsigned), stream));
    QL_CUDA_RUN(nonMaxKernel<T>, maxima, x.pointer, y.pointer, score.pointer, counter.pointer, d0,
                d1, static_cast<const T *>(responses.pointer), edge, capacity, maxima.grid);
    unsigned found = 0;
    QL_CUDA_CHECK(
        cudaMemcpyAsync(&found, counter.pointer, sizeof(unsigned), cudaMemcpyDeviceToHost, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));
    return found;
}

QL_INSTANCES(susanCorners, QL_SUSAN_TYPES)

}  // namespace kernel
}  // namespace cuda
