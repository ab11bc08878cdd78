// The interpolation kernels and their launchers: one thread per output
// element in a one-dimensional grid of 256-thread blocks, every array
// addressed through its strides, 64-bit indices.
#include <signal/approx.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <math.h>

// Dense element coordinates, shared with the OpenCL programs.
#define QL_COORDS_FN static __device__ __forceinline__
#include <coords_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kThreads = 256;

// Weighting of values: real values as they are, complex ones part by part.
template <typename T, typename W>
struct Weigh {
    static __device__ __forceinline__ T scale(T v, W w) { return v * w; }
    static __device__ __forceinline__ T add(T a, T b) { return a + b; }
    static __device__ __forceinline__ T divide(T v, W w) { return v / w; }
    static __device__ __forceinline__ T fill(float v) { return T(v); }
};

template <typename C, typename W>
struct WeighComplex {
    static __device__ __forceinline__ C scale(C v, W w) {
        C c;
        c.x = v.x * w;
        c.y = v.y * w;
        return c;
    }
    static __device__ __forceinline__ C add(C a, C b) {
        C c;
        c.x = a.x + b.x;
        c.y = a.y + b.y;
        return c;
    }
    static __device__ __forceinline__ C divide(C v, W w) {
        C c;
        c.x = v.x / w;
        c.y = v.y / w;
        return c;
    }
    static __device__ __forceinline__ C fill(float v) {
        C c;
        c.x = v;
        c.y = 0;
        return c;
    }
};

template <>
struct Weigh<cfloat, float> : WeighComplex<cfloat, float> {};
template <>
struct Weigh<cdouble, double> : WeighComplex<cdouble, double> {};

// v plus sample s at weight w, w added to wsum; a sample of weight 0 takes
// no part, so that a position on a sample keeps that sample beside an
// infinite or NaN neighbour (0 times which is NaN).
template <typename Ty, typename Tp>
__device__ __forceinline__ void takeWeighted(Ty &v, Tp &wsum, Ty s, Tp w) {
    if (w == Tp(0)) return;
    v = Weigh<Ty, Tp>::add(v, Weigh<Ty, Tp>::scale(s, w));
    wsum += w;
}

// Whether x lies on the grid 0 .. n - 1 (NaN does not).
template <typename Tp>
__device__ __forceinline__ bool onGrid(Tp x, dim_t n) {
    return x >= Tp(0) && !(Tp(n) < x + Tp(1));
}

template <typename Ty, typename Tp, bool linear>
__global__ void approx1_kernel(Param<Ty> out, CParam<Ty> in, CParam<Tp> pos, float offGrid,
                               bool pBatch, dim_t n) {
    const dim_t e = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    if (e >= n) return;
    using W = Weigh<Ty, Tp>;
    const QlCoords k = ql_coords_of(e, out.dims);
    const dim_t o = k.c[0] * out.strides[0] + k.c[1] * out.strides[1] + k.c[2] * out.strides[2] +
                    k.c[3] * out.strides[3];
    dim_t p = k.c[0] * pos.strides[0];
    if (pBatch) p += k.c[1] * pos.strides[1] + k.c[2] * pos.strides[2] + k.c[3] * pos.strides[3];
    const Tp x = pos.pointer[p];
    const dim_t len = in.dims[0];
    if (!onGrid(x, len)) {
        out.pointer[o] = W::fill(offGrid);
        return;
    }
    const dim_t col = k.c[1] * in.strides[1] + k.c[2] * in.strides[2] + k.c[3] * in.strides[3];
    if (!linear) {
        const dim_t i = dim_t(round(x));
        out.pointer[o] = in.pointer[col + i * in.strides[0]];
        return;
    }
    // The left weight 1 - t is never 0 (t < 1); the right one is 0 on a
    // sample, whose right neighbour then takes no part.
    const dim_t i = dim_t(floor(x));
    const Tp t = x - Tp(i);
    const bool right = x < Tp(len - 1) && t != Tp(0);
    Ty v = W::scale(in.pointer[col + i * in.strides[0]], Tp(1) - t);
    if (right) v = W::add(v, W::scale(in.pointer[col + (i + 1) * in.strides[0]], t));
    out.pointer[o] = W::divide(v, right ? Tp(1) : Tp(1) - t);
}

template <typename Ty, typename Tp, bool linear>
__global__ void approx2_kernel(Param<Ty> out, CParam<Ty> in, CParam<Tp> pos0, CParam<Tp> pos1,
                               float offGrid, bool pBatch, dim_t n) {
    const dim_t e = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    if (e >= n) return;
    using W = Weigh<Ty, Tp>;
    const QlCoords k = ql_coords_of(e, out.dims);
    const dim_t o = k.c[0] * out.strides[0] + k.c[1] * out.strides[1] + k.c[2] * out.strides[2] +
                    k.c[3] * out.strides[3];
    dim_t p = k.c[0] * pos0.strides[0] + k.c[1] * pos0.strides[1];
    dim_t q = k.c[0] * pos1.strides[0] + k.c[1] * pos1.strides[1];
    if (pBatch) {
        p += k.c[2] * pos0.strides[2] + k.c[3] * pos0.strides[3];
        q += k.c[2] * pos1.strides[2] + k.c[3] * pos1.strides[3];
    }
    const Tp x = pos0.pointer[p], y = pos1.pointer[q];
    const dim_t n0 = in.dims[0], n1 = in.dims[1];
    if (!onGrid(x, n0) || !onGrid(y, n1)) {
        out.pointer[o] = W::fill(offGrid);
        return;
    }
    const dim_t plane = k.c[2] * in.strides[2] + k.c[3] * in.strides[3];
    const dim_t s0 = in.strides[0], s1 = in.strides[1];
    if (!linear) {
        const dim_t i = dim_t(round(x)), j = dim_t(round(y));
        out.pointer[o] = in.pointer[plane + i * s0 + j * s1];
        return;
    }
    const dim_t i = dim_t(floor(x)), j = dim_t(floor(y));
    const Tp tx = x - Tp(i), ty = y - Tp(j);
    const bool condX = x < Tp(n0 - 1), condY = y < Tp(n1 - 1);
    const dim_t base = plane + i * s0 + j * s1;
    // The weight of the base sample is never 0; a neighbour's is 0 on the
    // base sample's row or column, and such a neighbour takes no part.
    const Tp w00 = (Tp(1) - tx) * (Tp(1) - ty);
    Ty v = W::scale(in.pointer[base], w00);
    Tp wsum = w00;
    if (condY) takeWeighted(v, wsum, in.pointer[base + s1], (Tp(1) - tx) * ty);
    if (condX) takeWeighted(v, wsum, in.pointer[base + s0], tx * (Tp(1) - ty));
    if (condX && condY) takeWeighted(v, wsum, in.pointer[base + s0 + s1], tx * ty);
    out.pointer[o] = W::divide(v, wsum);
}

dim_t elementsOf(const dim_t *d) { return d[0] * d[1] * d[2] * d[3]; }

}  // namespace

template <typename Ty, typename Tp>
void approx1(Param<Ty> out, CParam<Ty> in, CParam<Tp> pos, bool linear, float offGrid) {
    const bool pBatch = pos.dims[1] != 1 || pos.dims[2] != 1 || pos.dims[3] != 1;
    const dim_t n = elementsOf(out.dims);
    const LaunchGeometry g = blocksOver(dim3(kThreads), divUp(n, kThreads));
    if (linear)
        QL_CUDA_RUN((approx1_kernel<Ty, Tp, true>), g, out, in, pos, offGrid, pBatch, n);
    else
        QL_CUDA_RUN((approx1_kernel<Ty, Tp, false>), g, out, in, pos, offGrid, pBatch, n);
}

template <typename Ty, typename Tp>
void approx2(Param<Ty> out, CParam<Ty> in, CParam<Tp> pos0, CParam<Tp> pos1, bool linear,
             float offGrid) {
    const bool pBatch = pos0.dims[2] != 1 || pos0.dims[3] != 1;
    const dim_t n = elementsOf(out.dims);
    const LaunchGeometry g = blocksOver(dim3(kThreads), divUp(n, kThreads));
    if (linear)
        QL_CUDA_RUN((approx2_kernel<Ty, Tp, true>), g, out, in, pos0, pos1, offGrid, pBatch, n);
    else
        QL_CUDA_RUN((approx2_kernel<Ty, Tp, false>), g, out, in, pos0, pos1, offGrid, pBatch, n);
}

QL_APPROX_INSTANCES(approx1)
QL_APPROX_INSTANCES(approx2)

}  // namespace kernel
}  // namespace cuda
