// What the CUDA corner detectors share: device memory for the span of one
// call and the append of a corner to the output lists (the largest of a
// pixel's eight neighbours is vision/neighbour_rules.h, which the OpenCL
// programs share).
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
