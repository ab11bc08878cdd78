// Set operations on vectors: new ascending columns (count, 1, 1, 1). The
// operations are written once (entries/array/set.cpp); each backend defines the
// three set steps (cuda/kernel/array/set.cu; opencl/kernel/array/sort_ops.cpp and
// opencl/kernel/array/set.cpp), for the types of QL_SORT_TYPES.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> setUnique(const Array<T> &in, const bool is_sorted);

template <typename T>
Array<T> setUnion(const Array<T> &first, const Array<T> &second, const bool is_unique);

template <typename T>
Array<T> setIntersect(const Array<T> &first, const Array<T> &second, const bool is_unique);

namespace kernel {

// Collapses runs of equal neighbours (NaN equal to NaN) of an ascending packed
// column with elements in place; the number kept.
template <typename T>
dim_t uniqueInPlace(Array<T> &values);

// The union and the intersection of two ascending sets (packed columns, NaN
// after every number): a new ascending packed column.
template <typename T>
Array<T> unionOfSets(const Array<T> &a, const Array<T> &b);

template <typename T>
Array<T> intersectionOfSets(const Array<T> &a, const Array<T> &b);

}  // namespace kernel

}  // namespace QL_BACKEND
