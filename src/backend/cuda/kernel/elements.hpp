// Per-type values of the generator kernels: the zero and the one of every
// element type (complex ones with imaginary part 0), usable in device code.
#pragma once

#include <types.hpp>

#include <cuda_runtime.h>

namespace cuda {
namespace kernel {

template <typename T>
struct Elements {
    static __device__ __host__ __forceinline__ T zero() { return T(0); }
    static __device__ __host__ __forceinline__ T one() { return T(1); }
};

template <typename C, typename R>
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

template <>
struct Elements<cfloat> : ComplexElements<cfloat, float> {};
template <>
struct Elements<cdouble> : ComplexElements<cdouble, double> {};

}  // namespace kernel
}  // namespace cuda
