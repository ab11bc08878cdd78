// thrust set steps on raw ascending device ranges; each returns the number
// of values written. Instances per element type in set_ops_*.cu.
#pragma once

#include <cuda_runtime.h>

#include <cstddef>

namespace cuda {
namespace kernel {

// Collapses runs of equal neighbours in place.
template <typename T>
size_t uniqueRaw(T *values, size_t n, cudaStream_t stream);

template <typename T>
size_t unionRaw(const T *a, size_t na, const T *b, size_t nb, T *out, cudaStream_t stream);

template <typename T>
size_t intersectRaw(const T *a, size_t na, const T *b, size_t nb, T *out, cudaStream_t stream);

}  // namespace kernel
}  // namespace cuda
