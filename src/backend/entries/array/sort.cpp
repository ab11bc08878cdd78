// The backend entries sort and sort_index, written once for both backends:
// compiled into each backend library in its namespace (QL_BACKEND), over the
// sorts of sort_driver.hpp.
#include <array/sort.hpp>
#include <array/sort_driver.hpp>
#include <array/sort_types.hpp>
#include <tables/instances.hpp>

namespace QL_BACKEND {

template <typename T, bool isAscending>
Array<T> sort(const Array<T> &in, const unsigned dim) {
    return sorting::sort<T, isAscending>(in, dim);
}

template <typename T, bool isAscending>
void sort_index(Array<T> &val, Array<unsigned> &idx, const Array<T> &in, const unsigned dim) {
    sorting::sortIndex<T, isAscending>(val, idx, in, dim);
}

QL_INSTANCES_THEN(sort, QL_SORT_TYPES, true)
QL_INSTANCES_THEN(sort, QL_SORT_TYPES, false)
QL_INSTANCES_THEN(sort_index, QL_SORT_TYPES, true)
QL_INSTANCES_THEN(sort_index, QL_SORT_TYPES, false)

}  // namespace QL_BACKEND
