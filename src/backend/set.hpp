// Set operations on vectors: new ascending columns (count, 1, 1, 1).
#pragma once

#include <Array.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> setUnique(const Array<T> &in, const bool is_sorted);

template <typename T>
Array<T> setUnion(const Array<T> &first, const Array<T> &second, const bool is_unique);

template <typename T>
Array<T> setIntersect(const Array<T> &first, const Array<T> &second, const bool is_unique);

}  // namespace QL_BACKEND
