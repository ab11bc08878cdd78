// The definitions behind sort_keys.hpp, included by the files that
// instantiate them for a few key types each.
#pragma once

#include <kernel/array/sort_keys.hpp>
#include <kernel/array/sort_order.hpp>
#include <thrust_memory.hpp>

#include <memory.hpp>

#include <err_cuda.hpp>

#include <thrust/copy.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/gather.h>
#include <thrust/sequence.h>
#include <thrust/sort.h>
#include <thrust/transform.h>

#include <type_traits>

#if defined(QL_CUDA_TOOLKIT_BUILD)
#include <cub/device/device_radix_sort.cuh>
#endif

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

// The sorts of many lines at once (sortLinesRaw). The keys are n / len lines
// of len consecutive elements; each line is sorted on its own, stably.
//
// Keys of up to 16 bits whose line number fits in the 16 (or more) bits left
// of a 32-bit integer take one stable radix sort of a joined key: the line
// number above the key's order bits (inverted for a descending sort, which
// keeps equal keys in their input order). The radix sort reads only the
// bits that the joined keys can have set, and the sorted keys come back from
// the joined key's low bits.
//
// Wider keys would need a 64-bit joined key, whose every radix pass moves
// twice the key bytes; they take two stable radix sorts instead: one of the
// keys' order bits with their positions, then one of the line numbers of
// those positions, over only the bits a line number of this array can have
// (one 8-bit pass up to 256 lines, two up to 65536). Per element of 32-bit
// keys and 4096 lines that is 4 + 2 passes of 8-byte pairs, where a 44-bit
// joined key takes 6 passes of 12-byte pairs. A gather then brings the keys
// themselves, so floating-point keys keep their bits (both zeros, NaN
// payloads).

// The order bits of a key, as an unsigned integer of the key's width: the
// integer order is the keys' order (floating-point keys through
// ToOrderBits, signed integers with their sign bit flipped); for a
// descending sort every bit is inverted.
template <typename T>
using KeyBits = std::conditional_t<sizeof(T) == 8, unsigned long long, unsigned>;

template <typename T>
struct DirectedBits {
    bool descending;
    __host__ __device__ KeyBits<T> operator()(const T x) const {
        using U = KeyBits<T>;
        constexpr int width = 8 * sizeof(T);
        constexpr U mask = width == 8 * sizeof(U) ? ~U(0) : ((U(1) << width) - 1);
        U b;
        if constexpr (std::is_floating_point<T>::value) {
            b = ToOrderBits<T>()(x);
        } else {
            using S = std::make_unsigned_t<T>;
            b = static_cast<U>(static_cast<S>(x));
            if (std::is_signed<T>::value) b ^= U(1) << (width - 1);
        }
        return descending ? ~b & mask : b;
    }
};

// The key whose DirectedBits these are (integer keys only).
template <typename T>
struct FromDirectedBits {
    bool descending;
    __host__ __device__ T operator()(const unsigned joined) const {
        constexpr int width = 8 * sizeof(T);
        constexpr unsigned mask = (1u << width) - 1;
        unsigned b = joined & mask;
        if (descending) b = ~b & mask;
        if (std::is_signed<T>::value) b ^= 1u << (width - 1);
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(b));
    }
};

// The joined key of element i: its line number above its directed bits.
template <typename T>
struct JoinedKey {
    const T *keys;
    unsigned len;
    DirectedBits<T> bits;
    __host__ __device__ unsigned operator()(const unsigned i) const {
        return ((i / len) << (8 * sizeof(T))) | bits(keys[i]);
    }
};

struct LineNumber {
    unsigned len;
    __host__ __device__ unsigned operator()(const unsigned p) const { return p / len; }
};

// Bits needed for the numbers 0 .. count - 1.
inline int bitsFor(size_t count) {
    int bits = 0;
    while (bits < 64 && (size_t(1) << bits) < count) bits++;
    return bits;
}

// Stable ascending radix sorts of keys (and items) by key bits 0 .. endBit - 1
// (every other bit zero) from the in buffers into the out buffers, which
// must not alias them. On the device that is the radix sort itself, told the
// bits; the host build's thrust sorts the copied pairs stably, which orders
// them the same way.
template <typename K, typename V>
void radixSortPairs(const K *keysIn, K *keysOut, const V *itemsIn, V *itemsOut, size_t n,
                    int endBit, cudaStream_t stream) {
#if defined(QL_CUDA_TOOLKIT_BUILD)
    size_t bytes = 0;
    QL_CUDA_CHECK(cub::DeviceRadixSort::SortPairs(nullptr, bytes, keysIn, keysOut, itemsIn,
                                                  itemsOut, n, 0, endBit, stream));
    const SortScratch<char> temp(bytes > 0 ? bytes : 1);
    QL_CUDA_CHECK(cub::DeviceRadixSort::SortPairs(temp.get(), bytes, keysIn, keysOut, itemsIn,
                                                  itemsOut, n, 0, endBit, stream));
#else
    (void)endBit;
    const auto keys = thrustPointer(keysOut);
    const auto items = thrustPointer(itemsOut);
    thrust::copy(devicePolicy(stream), thrustPointer(keysIn), thrustPointer(keysIn) + n, keys);
    thrust::copy(devicePolicy(stream), thrustPointer(itemsIn), thrustPointer(itemsIn) + n, items);
    thrust::stable_sort_by_key(devicePolicy(stream), keys, keys + n, items,
                               IntegerOrder<K, true>());
#endif
}

template <typename K>
void radixSortKeys(const K *keysIn, K *keysOut, size_t n, int endBit, cudaStream_t stream) {
#if defined(QL_CUDA_TOOLKIT_BUILD)
    size_t bytes = 0;
    QL_CUDA_CHECK(
        cub::DeviceRadixSort::SortKeys(nullptr, bytes, keysIn, keysOut, n, 0, endBit, stream));
    const SortScratch<char> temp(bytes > 0 ? bytes : 1);
    QL_CUDA_CHECK(
        cub::DeviceRadixSort::SortKeys(temp.get(), bytes, keysIn, keysOut, n, 0, endBit, stream));
#else
    (void)endBit;
    const auto keys = thrustPointer(keysOut);
    thrust::copy(devicePolicy(stream), thrustPointer(keysIn), thrustPointer(keysIn) + n, keys);
    thrust::sort(devicePolicy(stream), keys, keys + n, IntegerOrder<K, true>());
#endif
}

// One stable radix sort of the joined keys (integer keys of up to 16 bits).
template <typename T>
void sortJoined(const T *keys, T *out, unsigned *perm, size_t n, unsigned len, int endBit,
                bool isAscending, cudaStream_t stream) {
    const SortScratch<unsigned> joined(n), sorted(n);
    const auto index = thrust::counting_iterator<unsigned>(0u);
    thrust::transform(devicePolicy(stream), index, index + n, thrustPointer(joined.get()),
                      JoinedKey<T>{keys, len, DirectedBits<T>{!isAscending}});
    if (perm) {
        const SortScratch<unsigned> positions(n);
        thrust::sequence(devicePolicy(stream), thrustPointer(positions.get()),
                         thrustPointer(positions.get()) + n, 0u);
        radixSortPairs(joined.get(), sorted.get(), positions.get(), perm, n, endBit, stream);
    } else {
        radixSortKeys(joined.get(), sorted.get(), n, endBit, stream);
    }
    thrust::transform(devicePolicy(stream), thrustPointer(sorted.get()),
                      thrustPointer(sorted.get()) + n, thrustPointer(out),
                      FromDirectedBits<T>{!isAscending});
}

template <typename T>
void sortLinesRaw(const T *keys, T *out, unsigned *perm, size_t n, size_t len, bool isAscending,
                  cudaStream_t stream) {
    const size_t lines = n / len;
    const int lineBits = bitsFor(lines);
    const int keyBits = 8 * static_cast<int>(sizeof(T));
    const DirectedBits<T> bits{!isAscending};
    const unsigned runLength = static_cast<unsigned>(len);

    if constexpr (std::is_integral<T>::value && sizeof(T) <= 2) {
        if (keyBits + lineBits <= 32) {
            sortJoined(keys, out, perm, n, runLength, keyBits + lineBits, isAscending, stream);
            return;
        }
    }
    using U = KeyBits<T>;
    const SortScratch<U> order(n), sortedOrder(n);
    const SortScratch<unsigned> positions(n), spare(n);
    const SortScratch<unsigned> own(perm ? 1 : n);
    unsigned *result = perm ? perm : own.get();
    thrust::transform(devicePolicy(stream), thrustPointer(keys), thrustPointer(keys) + n,
                      thrustPointer(order.get()), bits);
    thrust::sequence(devicePolicy(stream), thrustPointer(positions.get()),
                     thrustPointer(positions.get()) + n, 0u);
    if (lines > 1) {
        // By key into spare, then by line number into result.
        radixSortPairs(order.get(), sortedOrder.get(), positions.get(), spare.get(), n, keyBits,
                       stream);
        thrust::transform(devicePolicy(stream), thrustPointer(spare.get()),
                          thrustPointer(spare.get()) + n, thrustPointer(positions.get()),
                          LineNumber{runLength});
        // The sorted order bits are spent: their buffer takes the sorted line
        // numbers.
        unsigned *sortedLines = reinterpret_cast<unsigned *>(sortedOrder.get());
        radixSortPairs(positions.get(), sortedLines, spare.get(), result, n, lineBits, stream);
    } else {
        radixSortPairs(order.get(), sortedOrder.get(), positions.get(), result, n, keyBits, stream);
    }
    const auto map = thrustPointer(result);
    thrust::gather(devicePolicy(stream), map, map + n, thrustPointer(keys), thrustPointer(out));
}

#define QL_SORT_KEYS_INSTANTIATE(T)                                \
    template void sortKeysRaw<T>(T *, size_t, bool, cudaStream_t); \
    template void sortLinesRaw<T>(const T *, T *, unsigned *, size_t, size_t, bool, cudaStream_t);

}  // namespace kernel
}  // namespace cuda
