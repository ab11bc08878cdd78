// What the CUDA corner detectors share: device memory for the span of one
// call, the largest of a pixel's eight neighbours, and the append of a
// corner to the output lists.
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

// The larger of the eight neighbours of *centre in a column-major image
// whose columns are stride long, combined by pick(a, b) from the upper left
// neighbour onwards, column by column (pick decides what a NaN does).
template <typename T, typename Pick>
__device__ __forceinline__ T neighbourMax(const T *centre, unsigned stride, Pick pick) {
    const T *before = centre - stride, *after = centre + stride;
    T m = before[-1];
    m = pick(m, before[0]);
    m = pick(m, before[1]);
    m = pick(m, centre[-1]);
    m = pick(m, centre[1]);
    m = pick(m, after[-1]);
    m = pick(m, after[0]);
    m = pick(m, after[1]);
    return m;
}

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
