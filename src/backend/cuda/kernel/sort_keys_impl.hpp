// The definitions behind sort_keys.hpp, included by the files that
// instantiate them for a few key types each.
#pragma once

#include <kernel/sort_keys.hpp>
#include <kernel/sort_order.hpp>
#include <thrust_memory.hpp>

#include <memory.hpp>

#include <thrust/copy.h>
#include <thrust/gather.h>
#include <thrust/sequence.h>
#include <thrust/sort.h>
#include <thrust/transform.h>

#include <type_traits>

namespace cuda {
namespace kernel {

// Floating-point keys sort as unsigned integers of their bits, mapped so that
// the integer order is the keys' total order (on a GPU thrust then sorts by
// radix, where a comparison of floats takes a merge sort): a number's sign
// bit is set, a negative number's bits are all inverted, both zeros map to
// the bits of +0 and every NaN to the largest integer, so NaN follows every
// number ascending and precedes it descending, and equal keys (the zeros,
// the NaNs) stay equal for the stable sort. The keys themselves travel with
// the integers, so every key keeps its bits.
template <typename T>
using OrderBits = std::conditional_t<sizeof(T) == 4, unsigned, unsigned long long>;

template <typename T>
struct ToOrderBits {
    __host__ __device__ OrderBits<T> operator()(const T x) const {
        using U = OrderBits<T>;
        constexpr U sign = U(1) << (8 * sizeof(U) - 1);
        if (x != x) return ~U(0);
        if (x == T(0)) return sign;
        U b;
        if constexpr (sizeof(T) == 4)
            b = __float_as_uint(x);
        else
            b = static_cast<U>(__double_as_longlong(x));
        return (b & sign) ? ~b : (b | sign);
    }
};

// A device buffer of n elements from the memory manager for the length of a
// sort.
template <typename E>
class SortScratch {
    char *bytes_;

  public:
    explicit SortScratch(size_t n)
        : bytes_(allocDeviceMemory<char>(static_cast<dim_t>(n * sizeof(E)))) {}
    ~SortScratch() { freeDeviceMemory<char>(bytes_); }
    SortScratch(const SortScratch &) = delete;
    SortScratch &operator=(const SortScratch &) = delete;
    E *get() const { return reinterpret_cast<E *>(bytes_); }
};

template <typename T>
void sortFloatKeys(T *keys, size_t n, bool isAscending, cudaStream_t stream) {
    using U = OrderBits<T>;
    const SortScratch<U> bits(n);
    const auto first = thrustPointer(keys);
    const auto order = thrustPointer(bits.get());
    thrust::transform(devicePolicy(stream), first, first + n, order, ToOrderBits<T>());
    if (isAscending)
        thrust::sort_by_key(devicePolicy(stream), order, order + n, first, IntegerOrder<U, true>());
    else
        thrust::sort_by_key(devicePolicy(stream), order, order + n, first,
                            IntegerOrder<U, false>());
}

template <typename T>
void sortFloatKeysWithPositions(T *keys, unsigned *perm, size_t n, bool isAscending,
                                cudaStream_t stream) {
    using U = OrderBits<T>;
    const SortScratch<U> bits(n);
    const SortScratch<T> original(n);
    const auto first = thrustPointer(keys);
    const auto order = thrustPointer(bits.get());
    const auto positions = thrustPointer(perm);
    const auto copy = thrustPointer(original.get());
    thrust::copy(devicePolicy(stream), first, first + n, copy);
    thrust::transform(devicePolicy(stream), first, first + n, order, ToOrderBits<T>());
    thrust::sequence(devicePolicy(stream), positions, positions + n, 0u);
    if (isAscending)
        thrust::stable_sort_by_key(devicePolicy(stream), order, order + n, positions,
                                   IntegerOrder<U, true>());
    else
        thrust::stable_sort_by_key(devicePolicy(stream), order, order + n, positions,
                                   IntegerOrder<U, false>());
    thrust::gather(devicePolicy(stream), positions, positions + n, copy, first);
}

template <typename T>
void sortKeysRaw(T *keys, size_t n, bool isAscending, cudaStream_t stream) {
    if constexpr (std::is_floating_point<T>::value) {
        sortFloatKeys(keys, n, isAscending, stream);
    } else {
        const auto first = thrustPointer(keys);
        if (isAscending)
            thrust::sort(devicePolicy(stream), first, first + n, KeyOrder<T, true>());
        else
            thrust::sort(devicePolicy(stream), first, first + n, KeyOrder<T, false>());
    }
}

template <typename T>
void sortKeysWithPositionsRaw(T *keys, unsigned *perm, size_t n, bool isAscending,
                              cudaStream_t stream) {
    if constexpr (std::is_floating_point<T>::value) {
        sortFloatKeysWithPositions(keys, perm, n, isAscending, stream);
    } else {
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
}

#define QL_SORT_KEYS_INSTANTIATE(T)                                \
    template void sortKeysRaw<T>(T *, size_t, bool, cudaStream_t); \
    template void sortKeysWithPositionsRaw<T>(T *, unsigned *, size_t, bool, cudaStream_t);

}  // namespace kernel
}  // namespace cuda
