// The histogram kernel and its launcher, one instance per element type and
// addressing.
#include <image/histogram.hpp>
#include <image/histogram_types.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

#define QL_DEVICE_OP static __device__ __forceinline__
#include <image/image_rules.h>

namespace cuda {
namespace kernel {

namespace {

QL_DEFINE_BIN_RULE(float, , __float2int_rz)
QL_DEFINE_BIN_RULE(double, , __double2int_rz)

// Every block counts THRD_LOAD x 256 positions of one slice (slice
// blockIdx.x / nBBS along dimension 2, block.y along 3) into counters in
// shared memory, then adds every counter into the slice's column of out.
template <typename T, bool isLinear>
__global__ void histogramKernel(Param<unsigned> out, CParam<T> in, int len, int nbins, float minval,
                                float maxval, int nBBS, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    unsigned *counters = dynamicSharedMemory<unsigned>();
    const unsigned b2 = block.x / unsigned(nBBS);
    const unsigned b3 = block.y;
    const int stretch = int(block.x - b2 * unsigned(nBBS));
    const int start = stretch * THRD_LOAD * int(blockDim.x) + int(threadIdx.x);
    // Compared before added: start + THRD_LOAD * blockDim.x passes INT_MAX
    // for the threads past a slice of nearly 2^31 elements.
    const int span = THRD_LOAD * int(blockDim.x);
    const int end = len - start < span ? len : start + span;
    for (int i = threadIdx.x; i < nbins; i += blockDim.x) counters[i] = 0;
    __syncthreads();
    if (start < end) {
        const T *base = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
        const float step = (maxval - minval) / float(nbins);
        for (int p = start; p < end; p += blockDim.x) {
            const dim_t at =
                isLinear ? dim_t(p) : (p % in.dims[0]) + (p / in.dims[0]) * in.strides[1];
            int bin;
            if (std::is_same<T, double>::value)
                bin = ql_hist_bin((double(base[at]) - double(minval)) / double(step), nbins);
            else
                bin = ql_hist_bin((float(base[at]) - minval) / step, nbins);
            atomicAdd(counters + bin, 1u);
        }
    }
    __syncthreads();
    unsigned *column = out.pointer + b2 * out.strides[2] + b3 * out.strides[3];
    for (int i = threadIdx.x; i < nbins; i += blockDim.x) atomicAdd(column + i, counters[i]);
}

}  // namespace

// The blocks add into the column: it is zero-filled first.
bool histogramWritesEveryBin(unsigned, dim_t) { return false; }

template <typename T, bool isLinear>
void histogram(Param<unsigned> out, CParam<T> in, const int nbins, const float minval,
               const float maxval) {
    const dim_t len = in.dims[0] * in.dims[1];
    const dim_t perBlock = dim_t(HIST_THREADS) * THRD_LOAD;
    const dim_t nBBS = divUp(len, perBlock);
    if (len > 2147483647 - perBlock)
        QL_ERROR("Histogram slices hold fewer than 2^31 elements", QL_ERR_INVALID_SIZE);
    const LaunchGeometry geometry = blocksOver(dim3(HIST_THREADS), nBBS * in.dims[2], in.dims[3], 1,
                                               size_t(nbins) * sizeof(unsigned));
    QL_CUDA_RUN((histogramKernel<T, isLinear>), geometry, out, in, int(len), nbins, minval, maxval,
                int(nBBS), geometry.grid);
}

QL_HISTOGRAM_INSTANCES(histogram)

namespace {

constexpr unsigned kEqualiseThreads = 256;

__global__ void equaliseBytesKernel(Param<unsigned char> out, CParam<unsigned char> in,
                                    CParam<unsigned char> table, dim_t n) {
    const dim_t i = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i >= n) return;
    out.pointer[i] = table.pointer[in.pointer[i]];
}

}  // namespace

void equaliseBytes(Param<unsigned char> out, CParam<unsigned char> in,
                   CParam<unsigned char> table) {
    const dim_t n = out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3];
    QL_CUDA_RUN(equaliseBytesKernel,
                blocksOver(dim3(kEqualiseThreads), divUp(n, dim_t(kEqualiseThreads))), out, in,
                table, n);
}

}  // namespace kernel
}  // namespace cuda
