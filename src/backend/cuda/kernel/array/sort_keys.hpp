// thrust sorts of raw device ranges, one instance per key type (the files
// sort_keys_*.cu spread them over several translation units).
#pragma once

#include <cuda_runtime.h>

#include <cstddef>

namespace cuda {
namespace kernel {

// Sorts [keys, keys + n) in place.
template <typename T>
void sortKeysRaw(T *keys, size_t n, bool isAscending, cudaStream_t stream);

// Sorts every run of len consecutive keys of [keys, keys + n) stably (n a
// multiple of len, keys and out disjoint), writing the sorted runs to out;
// with perm not null, perm[i] receives the position in keys of out[i].
template <typename T>
void sortLinesRaw(const T *keys, T *out, unsigned *perm, size_t n, size_t len, bool isAscending,
                  cudaStream_t stream);

// out[i] = perm[i] % len.
void positionsInLineRaw(const unsigned *perm, unsigned *out, size_t n, unsigned len,
                        cudaStream_t stream);

// out[i] = in[perm[i]] for elements of `bytes` bytes (1, 2, 4, 8 or 16).
void gatherRaw(const void *in, const unsigned *perm, void *out, size_t n, size_t bytes,
               cudaStream_t stream);

}  // namespace kernel
}  // namespace cuda
