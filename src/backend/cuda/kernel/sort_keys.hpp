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

// Sorts [keys, keys + n) stably; perm receives 0 .. n-1 permuted alike.
template <typename T>
void sortKeysWithPositionsRaw(T *keys, unsigned *perm, size_t n, bool isAscending,
                              cudaStream_t stream);

// Stable sort of perm by perm[i] / len; lineIds is scratch of n elements.
void groupLinesRaw(unsigned *perm, unsigned *lineIds, size_t n, unsigned len, cudaStream_t stream);

// out[i] = perm[i] % len.
void positionsInLineRaw(const unsigned *perm, unsigned *out, size_t n, unsigned len,
                        cudaStream_t stream);

// out[i] = in[perm[i]] for elements of `bytes` bytes (1, 2, 4, 8 or 16).
void gatherRaw(const void *in, const unsigned *perm, void *out, size_t n, size_t bytes,
               cudaStream_t stream);

}  // namespace kernel
}  // namespace cuda
