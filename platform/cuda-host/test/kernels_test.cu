// Device code on the stand-in: barriers with threads that return early,
// warp shuffles and votes, shared and global atomics, dynamic shared memory
// and constant memory.
#include <algorithm>
#include <numeric>

#include "launch.hpp"
#include "standin.hpp"

namespace {

// Sums `n` values per block pass into out[block]; threads at or beyond
// `active` (whole warps) leave before the first barrier.
template <unsigned Threads>
__global__ void blockSum(const int *in, int *out, unsigned n, unsigned active) {
    __shared__ int s[Threads];
    unsigned t = threadIdx.x;
    if (t >= active) return;
    int v = 0;
    for (unsigned i = blockIdx.x * active + t; i < n; i += gridDim.x * active) v += in[i];
    s[t] = v;
    __syncthreads();
    for (unsigned k = active / 2; k > 0; k /= 2) {
        if (t < k) s[t] += s[t + k];
        __syncthreads();
    }
    if (t == 0) out[blockIdx.x] = s[0];
}

struct BlockSumCase {
    unsigned n, blocks, active;
};

class BlockReduction : public StandIn, public ::testing::WithParamInterface<BlockSumCase> {};

TEST_P(BlockReduction, MatchesHostSum) {
    const BlockSumCase c = GetParam();
    std::vector<int> host(c.n);
    for (unsigned i = 0; i < c.n; ++i) host[i] = int(i % 97) - 40;
    DeviceBuffer<int> in(host), out(c.blocks);
    QL_CUDA_LAUNCH((blockSum<256>), c.blocks, 256, 0, nullptr, in.get(), out.get(), c.n, c.active);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<int> partial = out.read();
    EXPECT_EQ(std::accumulate(partial.begin(), partial.end(), 0),
              std::accumulate(host.begin(), host.end(), 0));
}

INSTANTIATE_TEST_SUITE_P(Shapes, BlockReduction,
                         ::testing::Values(BlockSumCase{1000, 1, 256}, BlockSumCase{1000, 3, 128},
                                           BlockSumCase{5000, 4, 64}, BlockSumCase{7, 2, 32},
                                           BlockSumCase{100000, 8, 256}));

// A shared variable of a device function rather than of the kernel: the
// block's threads all see the one copy, which its first thread clears.
__device__ int blockCount() {
    QL_CUDA_SHARED(int, count, );
    if (threadIdx.x == 0) count = 0;
    __syncthreads();
    atomicAdd(&count, 1);
    __syncthreads();
    return count;
}

// Every block fills a tile of its own and reads its neighbour's entry.
__global__ void blockTiles(int *out) {
    QL_CUDA_SHARED(int, tile, [2][128]);
    unsigned t = threadIdx.x, next = (t + 1) % blockDim.x;
    tile[t % 2][t / 2] = int(blockIdx.x * 1000 + t);
    __syncthreads();
    out[blockIdx.x * blockDim.x + t] = tile[next % 2][next / 2] + 1000000 * blockCount();
}

TEST_F(StandIn, SharedVariablesBelongToTheirBlock) {
    const unsigned blocks = 16, threads = 256;
    DeviceBuffer<int> out(blocks * threads);
    QL_CUDA_LAUNCH(blockTiles, blocks, threads, 0, nullptr, out.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<int> got = out.read();
    for (unsigned b = 0; b < blocks; ++b)
        for (unsigned t = 0; t < threads; ++t)
            ASSERT_EQ(got[b * threads + t], int(b * 1000 + (t + 1) % threads + 1000000 * threads))
                << "block " << b << " thread " << t;
}

// Per-lane results of every shuffle and vote on the lane's value v.
struct LaneResults {
    float downSum;    // lane 0 of each warp: the warp's sum by shuffle-down
    int xorSum;       // every lane: the warp's sum by a butterfly
    int upScan;       // inclusive prefix sum by shuffle-up
    int fromLane3;    // broadcast of lane 3
    int segmentDown;  // shuffle-down by 1 inside 8-lane segments
    unsigned ballot;  // lanes whose value is odd
    int any, all;     // any/all values above 100
};

__global__ void warpOps(const int *values, LaneResults *out) {
    unsigned t = blockIdx.x * blockDim.x + threadIdx.x;
    int v = values[t];
    const unsigned full = 0xffffffffu;
    float f = float(v);
    for (int k = 16; k > 0; k /= 2) f += __shfl_down_sync(full, f, k);
    int x = v;
    for (int k = 1; k < 32; k *= 2) x += __shfl_xor_sync(full, x, k);
    int up = v;
    unsigned lane = threadIdx.x % 32;
    for (unsigned k = 1; k < 32; k *= 2) {
        int other = __shfl_up_sync(full, up, k);
        if (lane >= k) up += other;
    }
    LaneResults r;
    r.downSum = f;
    r.xorSum = x;
    r.upScan = up;
    r.fromLane3 = __shfl_sync(full, v, 3);
    r.segmentDown = __shfl_down_sync(full, v, 1, 8);
    r.ballot = __ballot_sync(full, v % 2 != 0);
    r.any = __any_sync(full, v > 100);
    r.all = __all_sync(full, v > 100);
    __syncwarp();
    out[t] = r;
}

TEST_F(StandIn, WarpShufflesAndVotesMatchTheHostReference) {
    const unsigned warps = 4, n = warps * 32;
    std::vector<int> host(n);
    for (unsigned i = 0; i < n; ++i) host[i] = int((i * 37) % 50) + (i >= 96 ? 101 : 0);
    DeviceBuffer<int> values(host);
    DeviceBuffer<LaneResults> out(n);
    QL_CUDA_LAUNCH(warpOps, 2, 64, 0, nullptr, values.get(), out.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<LaneResults> r = out.read();
    for (unsigned w = 0; w < warps; ++w) {
        const int *v = &host[w * 32];
        int sum = std::accumulate(v, v + 32, 0);
        unsigned ballot = 0;
        bool any = false, all = true;
        for (unsigned l = 0; l < 32; ++l) {
            ballot |= (v[l] % 2 != 0 ? 1u : 0u) << l;
            any |= v[l] > 100;
            all &= v[l] > 100;
        }
        EXPECT_EQ(r[w * 32].downSum, float(sum)) << "warp " << w;
        int prefix = 0;
        for (unsigned l = 0; l < 32; ++l) {
            const LaneResults &x = r[w * 32 + l];
            prefix += v[l];
            SCOPED_TRACE(::testing::Message() << "warp " << w << " lane " << l);
            EXPECT_EQ(x.xorSum, sum);
            EXPECT_EQ(x.upScan, prefix);
            EXPECT_EQ(x.fromLane3, v[3]);
            EXPECT_EQ(x.segmentDown, l % 8 == 7 ? v[l] : v[l + 1]);
            EXPECT_EQ(x.ballot, ballot);
            EXPECT_EQ(x.any, int(any));
            EXPECT_EQ(x.all, int(all));
        }
    }
}

template <unsigned Bins>
__global__ void histogram(const unsigned *in, unsigned n, unsigned *bins) {
    __shared__ unsigned local[Bins];
    for (unsigned b = threadIdx.x; b < Bins; b += blockDim.x) local[b] = 0;
    __syncthreads();
    for (unsigned i = blockIdx.x * blockDim.x + threadIdx.x; i < n; i += blockDim.x * gridDim.x)
        atomicAdd(&local[in[i] % Bins], 1u);
    __syncthreads();
    for (unsigned b = threadIdx.x; b < Bins; b += blockDim.x) atomicAdd(&bins[b], local[b]);
}

TEST_F(StandIn, HistogramWithSharedAndGlobalAtomics) {
    const unsigned n = 20000, bins = 64;
    std::vector<unsigned> host(n);
    for (unsigned i = 0; i < n; ++i) host[i] = (i * 2654435761u) >> 7;
    std::vector<unsigned> expected(bins, 0);
    for (unsigned v : host) ++expected[v % bins];
    DeviceBuffer<unsigned> in(host), out(std::vector<unsigned>(bins, 0));
    QL_CUDA_LAUNCH((histogram<64>), 5, 128, 0, nullptr, in.get(), n, out.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(out.read(), expected);
}

struct AtomicResults {
    int maxValue, minValue;
    unsigned bits, wrapped;
    unsigned long long total;
    double doubleTotal;
    float casTotal;
};

__device__ void casAdd(float *address, float v) {
    unsigned *bits = reinterpret_cast<unsigned *>(address);
    unsigned old = *bits, assumed;
    do {
        assumed = old;
        old = atomicCAS(bits, assumed, __float_as_uint(__uint_as_float(assumed) + v));
    } while (old != assumed);
}

__global__ void atomicsKernel(AtomicResults *r) {
    int t = int(blockIdx.x * blockDim.x + threadIdx.x);
    atomicMax(&r->maxValue, (t * 7) % 101);
    atomicMin(&r->minValue, 50 - (t * 3) % 77);
    atomicOr(&r->bits, 1u << (t % 20));
    atomicInc(&r->wrapped, 9u);
    atomicAdd(&r->total, 1ull << 33);
    atomicAdd(&r->doubleTotal, 0.5);
    casAdd(&r->casTotal, 1.0f);
}

TEST_F(StandIn, AtomicsOnTheUsedTypes) {
    AtomicResults init{-1000, 1000, 0, 0, 0, 0.0, 0.0f};
    DeviceBuffer<AtomicResults> r(std::vector<AtomicResults>{init});
    QL_CUDA_LAUNCH(atomicsKernel, 3, 100, 0, nullptr, r.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    AtomicResults got = r.read()[0];
    int maxValue = -1000, minValue = 1000;
    for (int t = 0; t < 300; ++t) {
        maxValue = std::max(maxValue, (t * 7) % 101);
        minValue = std::min(minValue, 50 - (t * 3) % 77);
    }
    EXPECT_EQ(got.maxValue, maxValue);
    EXPECT_EQ(got.minValue, minValue);
    EXPECT_EQ(got.bits, (1u << 20) - 1);
    EXPECT_EQ(got.wrapped, 300u % 10u);
    EXPECT_EQ(got.total, 300ull << 33);
    EXPECT_EQ(got.doubleTotal, 150.0);
    EXPECT_EQ(got.casTotal, 300.0f);
}

// Reverses each block's stretch through dynamic shared memory.
template <typename T>
__global__ void reverseBlocks(T *data) {
    T *s = cuda::kernel::dynamicSharedMemory<T>();
    unsigned t = threadIdx.x, base = blockIdx.x * blockDim.x;
    s[t] = data[base + t];
    __syncthreads();
    data[base + t] = s[blockDim.x - 1 - t];
}

TEST_F(StandIn, DynamicSharedMemory) {
    const unsigned threads = 256, blocks = 3;
    std::vector<double> host(threads * blocks);
    std::iota(host.begin(), host.end(), 0.0);
    DeviceBuffer<double> data(host);
    QL_CUDA_LAUNCH(reverseBlocks<double>, blocks, threads, threads * sizeof(double), nullptr,
                   data.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<double> expected = host;
    for (unsigned b = 0; b < blocks; ++b)
        std::reverse(expected.begin() + b * threads, expected.begin() + (b + 1) * threads);
    EXPECT_EQ(data.read(), expected);

    QL_CUDA_LAUNCH(reverseBlocks<double>, 1, 1, 48 * 1024 + 1, nullptr, data.get());
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
    EXPECT_EQ(data.read(), expected) << "a refused launch must not run";
}

__constant__ float c_table[64];

__global__ void scaleByTable(const float *in, float *out, unsigned n) {
    unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i < n) out[i] = in[i] * c_table[i % 64];
}

TEST_F(StandIn, ConstantTableFilledBySymbolCopy) {
    std::vector<float> table(64);
    for (unsigned i = 0; i < 64; ++i) table[i] = 0.5f * float(i);
    ASSERT_EQ(cudaMemcpyToSymbol(c_table, table.data(), sizeof(c_table)), cudaSuccess);

    const unsigned n = 200;
    std::vector<float> host(n, 2.0f);
    DeviceBuffer<float> in(host), out(n);
    QL_CUDA_LAUNCH(scaleByTable, (n + 63) / 64, 64, 0, nullptr, in.get(), out.get(), n);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    std::vector<float> got = out.read();
    for (unsigned i = 0; i < n; ++i) EXPECT_EQ(got[i], 2.0f * table[i % 64]) << "element " << i;

    std::vector<float> back(64, -1.0f);
    ASSERT_EQ(cudaMemcpyFromSymbol(back.data(), c_table, sizeof(c_table)), cudaSuccess);
    EXPECT_EQ(back, table);
}

TEST_F(StandIn, SymbolCopiesBeyondTheVariableAreRefused) {
    std::vector<unsigned char> bytes(sizeof(c_table) + 1, 0);
    EXPECT_EQ(cudaMemcpyToSymbol(c_table, bytes.data(), sizeof(c_table) + 1),
              cudaErrorInvalidValue);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpyToSymbol(c_table, bytes.data(), 8, sizeof(c_table) - 4),
              cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpyFromSymbol(bytes.data(), c_table, sizeof(c_table) + 1),
              cudaErrorInvalidValue);
    cudaStream_t stream;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    EXPECT_EQ(cudaMemcpyToSymbolAsync(c_table, bytes.data(), sizeof(c_table), 0,
                                      cudaMemcpyHostToDevice, stream),
              cudaSuccess);
    EXPECT_EQ(cudaMemcpyToSymbolAsync(c_table, bytes.data(), 4, sizeof(c_table) - 3,
                                      cudaMemcpyHostToDevice, stream),
              cudaErrorInvalidValue);
    EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

__device__ int d_flag;

__global__ void raiseFlag(const int *values, unsigned n) {
    unsigned i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i < n && values[i] < 0) d_flag = 1;
}

TEST_F(StandIn, DeviceVariableThroughItsAddress) {
    int *flag = nullptr;
    ASSERT_EQ(cudaGetSymbolAddress(reinterpret_cast<void **>(&flag), d_flag), cudaSuccess);
    ASSERT_EQ(cudaMemset(flag, 0, sizeof(int)), cudaSuccess);
    DeviceBuffer<int> values(std::vector<int>{3, 1, -4, 1});
    QL_CUDA_LAUNCH(raiseFlag, 1, 32, 0, nullptr, values.get(), 4u);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    int host = 0;
    EXPECT_EQ(cudaMemcpy(&host, flag, sizeof(int), cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(host, 1);
    host = 0;
    EXPECT_EQ(cudaMemcpyFromSymbol(&host, d_flag, sizeof(int)), cudaSuccess);
    EXPECT_EQ(host, 1);
    EXPECT_EQ(cudaFree(flag), cudaErrorInvalidValue) << "a device variable is not an allocation";
    cudaGetLastError();
}

}  // namespace
