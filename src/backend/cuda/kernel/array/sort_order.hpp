// The key orders of the sorts and set operations. Integers use thrust's own
// orders (radix sorts on a GPU); floating-point keys use a total order in which
// NaN follows every number (ascending) or precedes it (descending), since
// `<` is no strict weak order once NaN is among the keys.
#pragma once

#include <thrust/functional.h>

#include <type_traits>

namespace cuda {
namespace kernel {

template <typename T, bool isAscending>
struct TotalOrder {
    __host__ __device__ bool operator()(const T a, const T b) const {
        const bool aNaN = a != a, bNaN = b != b;
        if (isAscending) return bNaN ? !aNaN : a < b;
        return aNaN ? !bNaN : a > b;
    }
};

// The plain order of integer keys. The host build's thrust (its sequential
// radix sort) orders negative 32-bit signed keys after the positive ones when
// given thrust::less<int>, so the host build compares through this functor.
template <typename T, bool isAscending>
struct ValueOrder {
    __host__ __device__ bool operator()(const T a, const T b) const {
        return isAscending ? a < b : a > b;
    }
};

#if defined(QL_CUDA_TOOLKIT_BUILD)
template <typename T, bool isAscending>
using IntegerOrder = std::conditional_t<isAscending, thrust::less<T>, thrust::greater<T>>;
#else
template <typename T, bool isAscending>
using IntegerOrder = ValueOrder<T, isAscending>;
#endif

template <typename T, bool isAscending>
using KeyOrder = std::conditional_t<std::is_floating_point<T>::value, TotalOrder<T, isAscending>,
                                    IntegerOrder<T, isAscending>>;

// Equal under KeyOrder: NaN equals NaN, so a set holds at most one NaN.
template <typename T>
struct SameKey {
    __host__ __device__ bool operator()(const T a, const T b) const {
        return a == b || (a != a && b != b);
    }
};

}  // namespace kernel
}  // namespace cuda
