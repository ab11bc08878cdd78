// Sorting along one dimension: sort, sort_index and sort_by_key return new
// arrays of the input's shape; every line along dim is sorted on its own,
// stably. dim above 3: 301.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

template <typename T, bool isAscending>
Array<T> sort(const Array<T> &in, const unsigned dim);

template <typename T, bool isAscending>
void sort_index(Array<T> &val, Array<unsigned> &idx, const Array<T> &in, const unsigned dim);

template <typename Tk, typename Tv, bool isAscending>
void sort_by_key(Array<Tk> &okey, Array<Tv> &oval, const Array<Tk> &ikey, const Array<Tv> &ival,
                 const unsigned dim);

}  // namespace QL_BACKEND
