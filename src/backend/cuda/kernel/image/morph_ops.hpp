// The maximum and minimum of the morphology kernels: integers in their own
// signedness, floating types ignoring a NaN operand (the result is NaN only
// when both are).
#pragma once

#include <cuda_runtime.h>

namespace cuda {
namespace kernel {

template <typename T, bool isDilation>
struct MorphOp {
    static __device__ __forceinline__ T apply(T acc, T v) {
        return isDilation ? (v > acc ? v : acc) : (v < acc ? v : acc);
    }
};

template <bool isDilation>
struct MorphOp<float, isDilation> {
    static __device__ __forceinline__ float apply(float acc, float v) {
        return isDilation ? fmaxf(acc, v) : fminf(acc, v);
    }
};

template <bool isDilation>
struct MorphOp<double, isDilation> {
    static __device__ __forceinline__ double apply(double acc, double v) {
        return isDilation ? fmax(acc, v) : fmin(acc, v);
    }
};

// A mask element selects its neighbour when it is non-zero (a NaN counts as
// non-zero, a negative zero as zero).
template <typename T>
__device__ __forceinline__ bool selects(T m) {
    return !(m == T(0));
}

__device__ __forceinline__ dim_t clampIndex(dim_t v, dim_t extent) {
    return v < 0 ? 0 : (v >= extent ? extent - 1 : v);
}

}  // namespace kernel
}  // namespace cuda
