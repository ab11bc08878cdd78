// What the CUDA corner detectors share: device memory for the span of one
// call, the largest of a pixel's eight neighbours (the rule the OpenCL
// programs share) and the append of a corner to the output lists.
#pragma once

#include <memory.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

// Device memory of the memory manager for the span of one call.
template <typename E>
struct Scratch {
    E *pointer;
    explicit Scratch(dim_t elements) : pointer(allocDeviceMemory<E>(elements)) {}
    ~Scratch() { freeDeviceMemory<E>(pointer); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

// The largest of the eight neighbours of (i, j) in a map of row length d0,
// shared with the OpenCL programs (vision/neighbour_rules.h):
// ql_neighbour_max<Pick>(map, d0, i, j), where Pick()(m, v) takes the running
// maximum m with the next neighbour v and decides what a NaN does.
#define QL_NEIGHBOUR_FN                  \
    template <typename Pick, typename T> \
    __device__ __forceinline__
#define QL_NEIGHBOUR_PTR
#define QL_NEIGHBOUR_T T
#define QL_NEIGHBOUR_PICK(m, v) Pick()(m, v)
#include <vision/neighbour_rules.h>

// Appends the corner (x, y) with response v to the lists, when they have
// room; count goes on counting past it, so the caller learns how many there
// were.
__device__ __forceinline__ void appendCorner(float *x_out, float *y_out, float *resp_out,
                                             unsigned *count, unsigned max_corners, unsigned x,
                                             unsigned y, float v) {
    const unsigned slot = atomicAdd(count, 1u);
    if (slot < max_corners) {
        x_out[slot] = float(x);
        y_out[slot] = float(y);
        resp_out[slot] = v;
    }
}

}  // namespace kernel
}  // namespace cuda
