// The CUDA complex types (float2, double2) as the shared reduction operators
// see them.
#pragma once

#include <types.hpp>

#include <array/reduce_ops.hpp>

#include <cuda_runtime.h>

namespace common {
QL_REDUCE_COMPLEX_TRAITS(cuda::cfloat, float, v.x, v.y, make_float2(re, im))
QL_REDUCE_COMPLEX_TRAITS(cuda::cdouble, double, v.x, v.y, make_double2(re, im))
}  // namespace common
