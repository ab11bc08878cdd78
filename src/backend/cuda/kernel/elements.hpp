// Per-type values of the generator kernels: the zero and the one of every
// element type (complex ones with imaginary part 0), usable in device code.
#pragma once

#include <types.hpp>

#include <cuda_runtime.h>

// The element types of the ramps (iota and range): no b8, no complex types.
#define QL_CUDA_RAMP_TYPES(X) \
    X(uchar)                  \
    X(short)                  \
    X(ushort)                 \
    X(int)                    \
    X(uint)                   \
    X(float)                  \
    X(double)                 \
    X(intl)                   \
    X(uintl)

namespace cuda {
namespace kernel {

template<typename T>
struct Elements {
    static __device__ __host__ __forceinline__ T zero() { return T(0); }
    static __device__ __host__ __forceinline__ T one() { return T(1); }
};

template<typename C, typename R>
struct ComplexElements {
    static __device__ __host__ __forceinline__ C of(R re) {
        C c;
        c.x = re;
        c.y = R(0);
        return c;
    }
    static __device__ __host__ __forceinline__ C zero() { return of(R(0)); }
    static __device__ __host__ __forceinline__ C one() { return of(R(1)); }
};

template<>
struct Elements<cfloat> : ComplexElements<cfloat, float> {};
template<>
struct Elements<cdouble> : ComplexElements<cdouble, double> {};

// The grid extent that covers extent elements in tiles of tile.
inline unsigned tilesOf(dim_t extent, dim_t tile) {
    return static_cast<unsigned>((extent + tile - 1) / tile);
}

}  // namespace kernel
}  // namespace cuda
