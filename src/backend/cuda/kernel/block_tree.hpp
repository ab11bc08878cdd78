// The halving tree over a block's slots in shared memory that the CUDA
// reductions, index reductions, moments and homography scores share: the
// slots of a row (or a column) of the block fold pairwise, half of them at
// each step, so that the same slots combine in the same order wherever the
// tree runs. Each step ends in a block-wide barrier, which every thread of
// the block reaches: the threads whose row has no data run the tree too.
#pragma once

#include <kernel/unroll.hpp>

namespace cuda {
namespace kernel {

// The steps k = from, from / 2, ... down to last (powers of two, last at
// least 1): in each, the threads whose lane is below k run step(k), which
// folds the slot k lanes on into their own; a barrier follows each step.
template <unsigned from, unsigned last = 1, typename Step>
__device__ __forceinline__ void blockHalving(unsigned lane, Step step) {
    QL_UNROLL
    for (unsigned k = from; k >= last && k > 0; k /= 2) {
        if (lane < k) step(k);
        __syncthreads();
    }
}

// The thread's value goes to s[slot], then the steps from..last fold slot
// s[slot + k * spacing] into s[slot] by combine (lane is the thread's
// position along the folded direction, spacing the distance of two lanes'
// slots). The lanes below last hold the partial results after it.
template <unsigned from, unsigned last = 1, typename T, typename Combine>
__device__ __forceinline__ void blockTree(T *s, unsigned slot, unsigned lane, unsigned spacing,
                                          const T &value, Combine combine) {
    s[slot] = value;
    __syncthreads();
    blockHalving<from, last>(
        lane, [&](unsigned k) { s[slot] = combine(s[slot], s[slot + k * spacing]); });
}

}  // namespace kernel
}  // namespace cuda
