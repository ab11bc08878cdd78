// The feedback recursion of IIR filtering: one thread per column walks it
// in order, reading the outputs it has already written, so the number of
// coefficients is not bounded by any on-chip storage.
#include <signal/filter.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <math.h>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kThreads = 64;

template <typename T>
struct Arith {
    static __device__ __forceinline__ T mulSub(T acc, T a, T y) { return acc - a * y; }
    static __device__ __forceinline__ T divide(T n, T d) { return n / d; }
};

// Complex arithmetic; the quotient scales numerator and divisor by
// |Re d| + |Im d| first, so that no intermediate overflows.
template <typename C>
struct ComplexArith {
    static __device__ __forceinline__ C mulSub(C acc, C a, C y) {
        C r;
        r.x = acc.x - (a.x * y.x - a.y * y.y);
        r.y = acc.y - (a.x * y.y + a.y * y.x);
        return r;
    }
    static __device__ __forceinline__ C divide(C n, C d) {
        const auto s = fabs(d.x) + fabs(d.y);
        const auto nx = n.x / s, ny = n.y / s, dx = d.x / s, dy = d.y / s;
        const auto inv = 1 / (dx * dx + dy * dy);
        C r;
        r.x = (nx * dx + ny * dy) * inv;
        r.y = (ny * dx - nx * dy) * inv;
        return r;
    }
};

template <>
struct Arith<cfloat> : ComplexArith<cfloat> {};
template <>
struct Arith<cdouble> : ComplexArith<cdouble> {};

// Launched with kThreads threads per block, which the bound tells the
// device compiler (the stand-in gets none, as for the reductions).
#if defined(__CUDACC__)
#define QL_IIR_BOUND __launch_bounds__(kThreads)
#else
#define QL_IIR_BOUND
#endif
template <typename T>
__global__ void QL_IIR_BOUND iir_kernel(Param<T> y, CParam<T> c, CParam<T> a, dim_t columns) {
    const dim_t col = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    if (col >= columns) return;
    const dim_t i1 = col % y.dims[1], i2 = (col / y.dims[1]) % y.dims[2],
                i3 = col / (y.dims[1] * y.dims[2]);
    const dim_t yOff = i1 * y.strides[1] + i2 * y.strides[2] + i3 * y.strides[3];
    const dim_t cOff = i1 * c.strides[1] + i2 * c.strides[2] + i3 * c.strides[3];
    const dim_t aOff = (a.dims[1] == 1 ? 0 : i1 * a.strides[1]) +
                       (a.dims[2] == 1 ? 0 : i2 * a.strides[2]) +
                       (a.dims[3] == 1 ? 0 : i3 * a.strides[3]);
    const dim_t na = a.dims[0], len = y.dims[0];
    const T a0 = a.pointer[aOff];
    for (dim_t n = 0; n < len; n++) {
        T acc = c.pointer[cOff + n * c.strides[0]];
        const dim_t taps = n + 1 < na ? n + 1 : na;
        for (dim_t k = 1; k < taps; k++)
            acc = Arith<T>::mulSub(acc, a.pointer[aOff + k * a.strides[0]],
                                   y.pointer[yOff + (n - k) * y.strides[0]]);
        y.pointer[yOff + n * y.strides[0]] = Arith<T>::divide(acc, a0);
    }
}

}  // namespace

template <typename T>
void iir(Param<T> y, CParam<T> c, CParam<T> a) {
    const dim_t columns = y.dims[1] * y.dims[2] * y.dims[3];
    if (y.dims[0] == 0) return;
    QL_CUDA_RUN((iir_kernel<T>), blocksOver(dim3(kThreads), divUp(columns, kThreads)), y, c, a,
                columns);
}

QL_INSTANCES(iir, QL_IIR_TYPES)

}  // namespace kernel
}  // namespace cuda
