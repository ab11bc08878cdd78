// The means along a dimension from their sums, one thread per line, with the
// lines whose sums overflow taken again in double (array/statistics_means.hpp).
#include <array/statistics_means.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <cfloat>
#include <cmath>

#define QL_MEANS_FN __device__ __forceinline__
#include <array/statistics_means_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kLinesPerBlock = 256;

// The real parts of an element type: a real type is its own only part.
template <typename T>
struct Parts {
    using P = T;
    static constexpr bool complex = false;
    static __device__ __forceinline__ P re(const T &v) { return v; }
    static __device__ __forceinline__ P im(const T &) { return P(0); }
};

template <typename C, typename R>
struct ComplexParts {
    using P = R;
    static constexpr bool complex = true;
    static __device__ __forceinline__ P re(const C &v) { return v.x; }
    static __device__ __forceinline__ P im(const C &v) { return v.y; }
    static __device__ __forceinline__ C make(P re, P im) {
        C c;
        c.x = re;
        c.y = im;
        return c;
    }
};

template <>
struct Parts<cfloat> : ComplexParts<cfloat, float> {};
template <>
struct Parts<cdouble> : ComplexParts<cdouble, double> {};

// The mean of one real part of a line in double: n elements from x on, step
// apart, each taken by part() and scaled by scale; see rescuedMeans.
template <typename T, typename Part>
__device__ double rescuedPartMean(const T *x, dim_t n, dim_t step, double scale, Part part) {
    ql_mean_redo r = {0, 0, 0, 0, 0};
    for (dim_t i = 0; i < n; ++i)
        ql_mean_redo_add(&r, static_cast<double>(part(x[i * step])) * scale);
    return ql_mean_redo_finish(&r, static_cast<double>(n), scale);
}

// x / n as the complex division by (n, 0) gives it (rescuedMeans); a part
// whose product overflows is taken as x / n.
template <typename P>
__device__ __forceinline__ P dividedPart(P x, P count, P c, P unscale) {
    const P q = ((x * c) / (c * c)) * unscale;
    return q - q == P(0) ? q : x / count;
}

template <typename T>
__global__ void rescuedMeansKernel(Param<T> out, CParam<T> sums, CParam<T> in, dim_t n, dim_t step,
                                   typename Parts<T>::P c, typename Parts<T>::P unscale) {
    using CT = Parts<T>;
    using P = typename CT::P;
    constexpr bool complex = CT::complex;
    const dim_t line = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    const dim_t *d = out.dims;
    if (line >= d[0] * d[1] * d[2] * d[3]) return;
    // The sums are dense, as out is: a line's sum is at its own index, and
    // only a line taken again finds its elements in the input.
    const T s = sums.pointer[line];
    const P count = static_cast<P>(n);
    const P re = CT::re(s), im = CT::im(s);
    if (re - re == P(0) && im - im == P(0)) {
        if constexpr (complex)
            out.pointer[line] =
                CT::make(dividedPart(re, count, c, unscale), dividedPart(im, count, c, unscale));
        else
            out.pointer[line] = s / count;
        return;
    }
    const dim_t i[4] = {line % d[0], line / d[0] % d[1], line / (d[0] * d[1]) % d[2],
                        line / (d[0] * d[1] * d[2])};
    dim_t inAt = 0;
    for (int k = 0; k < 4; ++k) inAt += i[k] * in.strides[k];
    const T *x = in.pointer + inAt;
    const double scale = sizeof(P) == sizeof(double) ? 0x1p-64 : 1.0;
    const auto realPart = [](const T &v) { return CT::re(v); };
    const P mre = static_cast<P>(rescuedPartMean(x, n, step, scale, realPart));
    if constexpr (complex) {
        const auto imagPart = [](const T &v) { return CT::im(v); };
        out.pointer[line] =
            CT::make(mre, static_cast<P>(rescuedPartMean(x, n, step, scale, imagPart)));
    } else {
        out.pointer[line] = mre;
    }
}

}  // namespace

template <typename T>
void rescuedMeans(Param<T> out, CParam<T> sums, CParam<T> in, const int dim) {
    using P = typename Parts<T>::P;
    const dim_t lines = out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3];
    const int k = ilogb(static_cast<double>(in.dims[dim]));
    const P c = static_cast<P>(ldexp(static_cast<double>(in.dims[dim]), -k));
    const P unscale = static_cast<P>(ldexp(1.0, -k));
    const LaunchGeometry geometry = blocksOver(dim3(kLinesPerBlock), divUp(lines, kLinesPerBlock));
    // The line's length and step come as values: indexing the records by a
    // run-time dimension would copy them into the thread's local memory.
    QL_CUDA_RUN((rescuedMeansKernel<T>), geometry, out, sums, in, in.dims[dim], in.strides[dim], c,
                unscale);
}

QL_INSTANCES(rescuedMeans, QL_MEAN_RESCUE_TYPES)

}  // namespace kernel
}  // namespace cuda
