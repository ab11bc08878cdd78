// The kernels of the packed frequency-domain convolution and their
// launchers: packing of the signal (two samples per complex value) and
// padding of the filter, the spectrum product, and the reordering of the
// inverse transform into the result. One thread per element written, in a
// one-dimensional grid of 256-thread blocks; indices are 64-bit.
#include <signal/fftconvolve.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <signal/fftconvolve_plan.hpp>
#include <tables/type_table.hpp>

#include <math.h>
#include <limits>
#include <type_traits>

// Dense element coordinates, shared with the OpenCL programs.
#define QL_COORDS_FN static __device__ __forceinline__
#include <coords_rules.h>

// The integer rule of convolution results, shared with the spatial kernels
// and the OpenCL programs.
#define QL_CONV_FN static __device__ __forceinline__
#include <signal/convolve_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kThreads = 256;

__device__ __forceinline__ dim_t threadIndex() {
    return dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
}

LaunchGeometry elementsGrid(dim_t n) { return blocksOver(dim3(kThreads), divUp(n, kThreads)); }

template <typename C>
__device__ __forceinline__ C complexOf(typename std::remove_reference<decltype(C().x)>::type re,
                                       typename std::remove_reference<decltype(C().x)>::type im) {
    C c;
    c.x = re;
    c.y = im;
    return c;
}

template <typename T, typename C, typename R>
__global__ void packData(Param<C> out, CParam<T> in, dim_t half, dim_t n) {
    const dim_t e = threadIndex();
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, out.dims);
    R re = 0, im = 0;
    if (k.c[0] < half && k.c[1] < in.dims[1] && k.c[2] < in.dims[2] && k.c[3] < in.dims[3]) {
        const dim_t row = k.c[1] * in.strides[1] + k.c[2] * in.strides[2] + k.c[3] * in.strides[3];
        re = static_cast<R>(in.pointer[row + k.c[0] * in.strides[0]]);
        const dim_t second = k.c[0] + half;
        if (second < in.dims[0]) im = static_cast<R>(in.pointer[row + second * in.strides[0]]);
    }
    out.pointer[e] = complexOf<C>(re, im);
}

template <typename C, typename R>
__global__ void padArray(Param<C> out, CParam<R> in, dim_t n) {
    const dim_t e = threadIndex();
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, out.dims);
    R re = 0;
    if (k.c[0] < in.dims[0] && k.c[1] < in.dims[1] && k.c[2] < in.dims[2] && k.c[3] < in.dims[3])
        re = in.pointer[k.c[0] * in.strides[0] + k.c[1] * in.strides[1] + k.c[2] * in.strides[2] +
                        k.c[3] * in.strides[3]];
    out.pointer[e] = complexOf<C>(re, R(0));
}

// out[i] = a[i mod na] x b[i mod nb] with three real multiplications; out
// is a or b itself (each thread reads its own element before writing it).
template <typename C>
__global__ void complexMultiply(Param<C> out, CParam<C> a, CParam<C> b, dim_t na, dim_t nb,
                                dim_t n) {
    const dim_t i = threadIndex();
    if (i >= n) return;
    const C p = a.pointer[i < na ? i : i % na];
    const C q = b.pointer[i < nb ? i : i % nb];
    const auto ac = p.x * q.x;
    const auto bd = p.y * q.y;
    const auto cross = (p.x + p.y) * (q.x + q.y);
    out.pointer[i] = complexOf<C>(ac - bd, (cross - ac) - bd);
}

// The stored value of a scaled result: floating types as they are; integer
// and b8 types truncated toward zero, as the spatial road stores its sums,
// and held to T's range: [lo, hi] as floats, top its largest value (NaN
// gives 0). The transform leaves a whole result a little off its integer:
// the truncation follows the integer rule of the spatial road
// (signal/convolve_rules.h).
template <typename T, typename R>
__device__ __forceinline__ T storeValue(R v, float lo, float hi, T top) {
    if constexpr (std::is_floating_point<T>::value) {
        return static_cast<T>(v);
    } else {
        const float r = truncf(ql_conv_snap(static_cast<float>(v)));
        if (!(r == r)) return T(0);
        if (r <= lo) return static_cast<T>(lo);
        if (r >= hi) return top;
        return static_cast<T>(r);
    }
}

template <typename T, typename C, typename R>
__global__ void reorderOutput(Param<T> out, CParam<C> packed, ReorderShape shape, dim_t half,
                              R scale, float lo, float hi, T top, dim_t n) {
    const dim_t e = threadIndex();
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, out.dims);
    const dim_t i0 = k.c[0] + shape.start[0];
    const dim_t row = (k.c[1] + shape.start[1]) * packed.strides[1] +
                      (k.c[2] + shape.start[2]) * packed.strides[2] + k.c[3] * packed.strides[3];
    const dim_t p0 = packed.dims[0];
    // Where each half's convolution reaches along dimension 0, held to the
    // packed row.
    dim_t firstEnd = half + shape.filter0 - 1, secondEnd = shape.signal0 - half + shape.filter0 - 1;
    if (firstEnd > p0) firstEnd = p0;
    if (secondEnd > p0) secondEnd = p0;
    R v = 0;
    if (i0 < firstEnd) v += packed.pointer[row + i0].x;
    const dim_t j = i0 - half;
    if (j >= 0 && j < secondEnd) v += packed.pointer[row + j].y;
    out.pointer[e] = storeValue<T, R>(v / scale, lo, hi, top);
}

// out (dense) = in (read through its strides) stored as storeValue does.
template <typename T, typename R>
__global__ void storeIntegers(Param<T> out, CParam<R> in, float lo, float hi, T top, dim_t n) {
    const dim_t e = threadIndex();
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, out.dims);
    const R v = in.pointer[k.c[0] * in.strides[0] + k.c[1] * in.strides[1] +
                           k.c[2] * in.strides[2] + k.c[3] * in.strides[3]];
    out.pointer[e] = storeValue<T, R>(v, lo, hi, top);
}

// T's range as storeValue takes it.
template <typename T>
struct StoreRange {
    float lo = static_cast<float>(std::numeric_limits<T>::lowest());
    float hi = static_cast<float>(std::numeric_limits<T>::max());
    T top = std::numeric_limits<T>::max();
};

}  // namespace

template <typename T, typename C>
void packDataHelper(Param<C> sigPacked, Param<C> filterPacked, CParam<T> signal,
                    CParam<FftConvolveReal<T>> filter) {
    using R = FftConvolveReal<T>;
    const dim_t half = convplan::packedHalf(signal.dims[0]);
    const dim_t ns = sigPacked.dims[0] * sigPacked.dims[1] * sigPacked.dims[2] * sigPacked.dims[3];
    const dim_t nf =
        filterPacked.dims[0] * filterPacked.dims[1] * filterPacked.dims[2] * filterPacked.dims[3];
    QL_CUDA_RUN((packData<T, C, R>), elementsGrid(ns), sigPacked, signal, half, ns);
    QL_CUDA_RUN((padArray<C, R>), elementsGrid(nf), filterPacked, filter, nf);
}

template <typename C>
void complexMultiplyHelper(Param<C> sigPacked, Param<C> filterPacked, ConvolveBatchKind kind) {
    const dim_t ns = sigPacked.dims[0] * sigPacked.dims[1] * sigPacked.dims[2] * sigPacked.dims[3];
    const dim_t nf =
        filterPacked.dims[0] * filterPacked.dims[1] * filterPacked.dims[2] * filterPacked.dims[3];
    const Param<C> &out = kind == CONVOLVE_BATCH_KERNEL ? filterPacked : sigPacked;
    const dim_t n = ns > nf ? ns : nf;
    QL_CUDA_RUN((complexMultiply<C>), elementsGrid(n), out, CParam<C>(sigPacked),
                CParam<C>(filterPacked), ns, nf, n);
}

template <typename T, typename C>
void reorderOutputHelper(Param<T> out, CParam<C> packed, const ReorderShape &shape, int baseDim) {
    using R = FftConvolveReal<T>;
    dim_t points = 1;
    for (int i = 0; i < baseDim; i++) points *= packed.dims[i];
    const dim_t n = out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3];
    const StoreRange<T> range;
    QL_CUDA_RUN((reorderOutput<T, C, R>), elementsGrid(n), out, packed, shape,
                convplan::packedHalf(shape.signal0), static_cast<R>(points), range.lo, range.hi,
                range.top, n);
}

template <typename T>
void storeIntegersHelper(Param<T> out, CParam<FftConvolveReal<T>> in) {
    const StoreRange<T> range;
    const dim_t n = out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3];
    QL_CUDA_RUN((storeIntegers<T, FftConvolveReal<T>>), elementsGrid(n), out, in, range.lo,
                range.hi, range.top, n);
}

QL_FFTCONVOLVE_HELPER_INSTANCES(packDataHelper)
QL_FFTCONVOLVE_HELPER_INSTANCES(reorderOutputHelper)
QL_FFTCONVOLVE_INTEGER_INSTANCES(storeIntegersHelper)

template void complexMultiplyHelper<cfloat>(Param<cfloat>, Param<cfloat>, ConvolveBatchKind);
template void complexMultiplyHelper<cdouble>(Param<cdouble>, Param<cdouble>, ConvolveBatchKind);

}  // namespace kernel
}  // namespace cuda
