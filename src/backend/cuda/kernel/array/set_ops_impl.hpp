/*
 * Runs thrust's set algorithms on raw device pointers under the order and equality of
 * sort_order.hpp, and turns the end iterator each returns into a count.
 */
#pragma once

#include <kernel/array/set_ops.hpp>
#include <kernel/array/sort_order.hpp>
#include <thrust_memory.hpp>

#include <thrust/set_operations.h>
#include <thrust/unique.h>

namespace cuda {
namespace kernel {

// Only neighbours collapse, so values must be sorted first; SameKey also joins NaNs, which ==
// would keep apart: 1, 1, NaN, NaN returns 2.
template <typename T>
size_t uniqueRaw(T *values, size_t n, cudaStream_t stream) {
    const auto first = thrustPointer(values);
    return thrust::unique(devicePolicy(stream), first, first + n, SameKey<T>()) - first;
}

// out needs room for up to na + nb values, apart from both inputs. Repeats within one input
// survive: {1, 1} with {1} gives {1, 1}.
template <typename T>
size_t unionRaw(const T *a, size_t na, const T *b, size_t nb, T *out, cudaStream_t stream) {
    const auto pa = thrustPointer(a), pb = thrustPointer(b);
    const auto po = thrustPointer(out);
    return thrust::set_union(devicePolicy(stream), pa, pa + na, pb, pb + nb, po,
                             KeyOrder<T, true>()) -
           po;
}

// Writes at most min(na, nb) values, copied from a, so a matched zero keeps a's sign.
template <typename T>
size_t intersectRaw(const T *a, size_t na, const T *b, size_t nb, T *out, cudaStream_t stream) {
    const auto pa = thrustPointer(a), pb = thrustPointer(b);
    const auto po = thrustPointer(out);
    return thrust::set_intersection(devicePolicy(stream), pa, pa + na, pb, pb + nb, po,
                                    KeyOrder<T, true>()) -
           po;
}

// Expand inside cuda::kernel, as the names are unqualified.
#define QL_SET_OPS_INSTANTIATE(T)                                                         \
    template size_t uniqueRaw<T>(T *, size_t, cudaStream_t);                              \
    template size_t unionRaw<T>(const T *, size_t, const T *, size_t, T *, cudaStream_t); \
    template size_t intersectRaw<T>(const T *, size_t, const T *, size_t, T *, cudaStream_t);

}  // namespace kernel
}  // namespace cuda
