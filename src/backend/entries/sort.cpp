// The backend entries sort and sort_index, written once for both backends:
// compiled into each backend library in its namespace (QL_BACKEND), over the
// sorts of sort_driver.hpp.
#include <sort.hpp>
#include <sort_driver.hpp>
#include <sort_types.hpp>

namespace QL_BACKEND {

template <typename T, bool isAscending>
Array<T> sort(const Array<T> &in, const unsigned dim) {
    return sorting::sort<T, isAscending>(in, dim);
}

template <typename T, bool isAscending>
void sort_index(Array<T> &val, Array<unsigned> &idx, const Array<T> &in, const unsigned dim) {
    sorting::sortIndex<T, isAscending>(val, idx, in, dim);
}

#define QL_INSTANTIATE(D)                                                                       \
    template Array<TypeOf<D>> sort<TypeOf<D>, true>(const Array<TypeOf<D>> &, const unsigned);  \
    template Array<TypeOf<D>> sort<TypeOf<D>, false>(const Array<TypeOf<D>> &, const unsigned); \
    template void sort_index<TypeOf<D>, true>(Array<TypeOf<D>> &, Array<unsigned> &,            \
                                              const Array<TypeOf<D>> &, const unsigned);        \
    template void sort_index<TypeOf<D>, false>(Array<TypeOf<D>> &, Array<unsigned> &,           \
                                               const Array<TypeOf<D>> &, const unsigned);
QL_SORT_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE

}  // namespace QL_BACKEND
