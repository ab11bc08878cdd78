// Device helpers shared by the shape kernels.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

// Offset of element (i0, i1, i2, i3) of a record, from its data pointer.
template <typename P>
__device__ __forceinline__ dim_t elementOffset(const P &p, dim_t i0, dim_t i1, dim_t i2, dim_t i3) {
    return i0 * p.strides[0] + i1 * p.strides[1] + i2 * p.strides[2] + i3 * p.strides[3];
}

// The element written by a transpose: conjugated for complex types when asked.
template <typename T, bool conjugate>
__device__ __forceinline__ T transposed(T v) {
    if constexpr (conjugate && is_complex<T>::value) v.y = -v.y;
    return v;
}

}  // namespace kernel
}  // namespace cuda
