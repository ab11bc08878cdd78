// The definitions behind sort_keys.hpp, included by the files that
// instantiate them for a few key types each.
#pragma once

#include <kernel/sort_keys.hpp>
#include <kernel/sort_order.hpp>
#include <thrust_memory.hpp>

#include <thrust/sequence.h>
#include <thrust/sort.h>

namespace cuda {
namespace kernel {

template <typename T>
void sortKeysRaw(T *keys, size_t n, bool isAscending, cudaStream_t stream) {
    const auto first = thrustPointer(keys);
    if (isAscending)
        thrust::sort(devicePolicy(stream), first, first + n, KeyOrder<T, true>());
    else
        thrust::sort(devicePolicy(stream), first, first + n, KeyOrder<T, false>());
}

template <typename T>
void sortKeysWithPositionsRaw(T *keys, unsigned *perm, size_t n, bool isAscending,
                              cudaStream_t stream) {
    const auto first = thrustPointer(keys);
    const auto positions = thrustPointer(perm);
    thrust::sequence(devicePolicy(stream), positions, positions + n, 0u);
    if (isAscending)
        thrust::stable_sort_by_key(devicePolicy(stream), first, first + n, positions,
                                   KeyOrder<T, true>());
    else
        thrust::stable_sort_by_key(devicePolicy(stream), first, first + n, positions,
                                   KeyOrder<T, false>());
}

#define QL_SORT_KEYS_INSTANTIATE(T)                                \
    template void sortKeysRaw<T>(T *, size_t, bool, cudaStream_t); \
    template void sortKeysWithPositionsRaw<T>(T *, unsigned *, size_t, bool, cudaStream_t);

}  // namespace kernel
}  // namespace cuda
