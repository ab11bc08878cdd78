// The fold that brings a position outside a dimension back into it, shared
// by the gather, assignment and lookup kernels.
#pragma once

#include <cuda_runtime.h>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

// idx folded into 0 .. len - 1 (len at least 1) with period len: positions
// past the end reflect back from the last one (len gives len - 1), negative
// ones count from the start with -1 naming 0, so -len names len - 1. Formed
// in 64 bits, so every 32-bit index and every multiple of len has a place.
__device__ __host__ __forceinline__ dim_t trimIndex(dim_t idx, dim_t len) {
    if (idx >= 0 && idx < len) return idx;
    if (idx >= len) return len - 1 - idx % len;
    return (-idx - 1) % len;
}

}  // namespace kernel
}  // namespace cuda
