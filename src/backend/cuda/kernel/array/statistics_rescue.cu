// The variances along a dimension with their infinite or NaN lines taken
// again in double, one thread per line (array/statistics_rescue.hpp).
#include <array/statistics_rescue.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <cfloat>
#include <cmath>

#define QL_RESCUE_FN __device__ __forceinline__
#define QL_RESCUE_GLOBAL
#define QL_RESCUE_INDEX dim_t

// The rules once for each part type.
namespace cuda {
namespace kernel {
namespace rescue_f32 {
#define QL_RESCUE_PART float
#include <array/statistics_rescue_rules.h>
#undef QL_RESCUE_PART
}  // namespace rescue_f32
namespace rescue_f64 {
#define QL_RESCUE_PART double
#include <array/statistics_rescue_rules.h>
#undef QL_RESCUE_PART
}  // namespace rescue_f64
}  // namespace kernel
}  // namespace cuda

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kLinesPerBlock = 256;

template <typename P>
struct RescueRules;

template <>
struct RescueRules<float> {
    using Line = rescue_f32::ql_rescue_line;
    static __device__ __forceinline__ int finite(const Line *l) {
        return rescue_f32::ql_rescue_finite(l);
    }
    static __device__ __forceinline__ double variance(const Line *l, double count, int *shift) {
        return rescue_f32::ql_rescue_variance(l, count, shift);
    }
};

template <>
struct RescueRules<double> {
    using Line = rescue_f64::ql_rescue_line;
    static __device__ __forceinline__ int finite(const Line *l) {
        return rescue_f64::ql_rescue_finite(l);
    }
    static __device__ __forceinline__ double variance(const Line *l, double count, int *shift) {
        return rescue_f64::ql_rescue_variance(l, count, shift);
    }
};

// The variance of the line of n elements step apart from x (every part
// finite or the line NaN), or with root its square root, in double.
template <typename T, bool root>
__device__ double rescuedLineVariance(const T *x, dim_t n, dim_t step, double count) {
    using P = RescuePart<T>;
    using R = RescueRules<P>;
    constexpr dim_t parts = dim_t(sizeof(T) / sizeof(P));
    const P *first = reinterpret_cast<const P *>(x);
    typename R::Line lines[parts];
    for (dim_t k = 0; k < parts; ++k) {
        lines[k] = {first + k, n, step * parts};
        if (!R::finite(&lines[k])) return double(INFINITY) - double(INFINITY);
    }
    int shift = 0;
    const double v = R::variance(&lines[0], count, &shift);
    if (parts == 1) return root ? ldexp(sqrt(v), shift) : ldexp(v, 2 * shift);
    int imShift = 0;
    const double im = R::variance(&lines[parts - 1], count, &imShift);
    return ldexp(v, 2 * shift) + ldexp(im, 2 * imShift);
}

// Launched with kLinesPerBlock threads per block, which the bound tells the
// device compiler: a line taken again in double needs more registers than a
// block of the device's 1024 threads could have (the stand-in gets none, as
// for the reductions).
#if defined(__CUDACC__)
#define QL_RESCUE_BOUND __launch_bounds__(kLinesPerBlock)
#else
#define QL_RESCUE_BOUND
#endif
template <typename T, bool root>
__global__ void QL_RESCUE_BOUND rescuedVariancesKernel(Param<RescuePart<T>> v, CParam<T> in,
                                                       dim_t n, dim_t step, double count) {
    using P = RescuePart<T>;
    const dim_t line = dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
    const dim_t *d = v.dims;
    if (line >= d[0] * d[1] * d[2] * d[3]) return;
    const P value = v.pointer[line];
    if (value - value == P(0)) {
        if (root) v.pointer[line] = sqrt(value);
        return;
    }
    // Only a line taken again works out where its elements are.
    const dim_t i[4] = {line % d[0], line / d[0] % d[1], line / (d[0] * d[1]) % d[2],
                        line / (d[0] * d[1] * d[2])};
    dim_t inAt = 0;
    for (int k = 0; k < 4; ++k) inAt += i[k] * in.strides[k];
    v.pointer[line] =
        static_cast<P>(rescuedLineVariance<T, root>(in.pointer + inAt, n, step, count));
}

}  // namespace

template <typename T>
void rescuedVariances(Param<RescuePart<T>> v, CParam<T> in, const int dim, const double count,
                      const bool root) {
    const dim_t lines = v.dims[0] * v.dims[1] * v.dims[2] * v.dims[3];
    const LaunchGeometry geometry = blocksOver(dim3(kLinesPerBlock), divUp(lines, kLinesPerBlock));
    // The line's length and step come as values, as for the means.
    if (root)
        QL_CUDA_RUN((rescuedVariancesKernel<T, true>), geometry, v, in, in.dims[dim],
                    in.strides[dim], count);
    else
        QL_CUDA_RUN((rescuedVariancesKernel<T, false>), geometry, v, in, in.dims[dim],
                    in.strides[dim], count);
}

QL_INSTANCES(rescuedVariances, QL_MEAN_RESCUE_TYPES)

}  // namespace kernel
}  // namespace cuda
