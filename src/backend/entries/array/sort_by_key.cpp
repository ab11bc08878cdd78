// The backend entries sort_by_key, written once for both backends: compiled
// into each backend library in its namespace (QL_BACKEND), over the sorts of
// sort_driver.hpp.
#include <array/sort.hpp>
#include <array/sort_driver.hpp>
#include <array/sort_types.hpp>

namespace QL_BACKEND {

template <typename Tk, typename Tv, bool isAscending>
void sort_by_key(Array<Tk> &okey, Array<Tv> &oval, const Array<Tk> &ikey, const Array<Tv> &ival,
                 const unsigned dim) {
    sorting::sortByKey<Tk, Tv, isAscending>(okey, oval, ikey, ival, dim);
}

// Keys of every sortable type with values of every type, in both orders. The
// pairs share their thrust work (one sort per key type, one gather per value
// width), so these instances are cheap to compile.
#define QL_INSTANTIATE_PAIR(K, V)                                         \
    template void sort_by_key<TypeOf<K>, TypeOf<V>, true>(                \
        Array<TypeOf<K>> &, Array<TypeOf<V>> &, const Array<TypeOf<K>> &, \
        const Array<TypeOf<V>> &, const unsigned);                        \
    template void sort_by_key<TypeOf<K>, TypeOf<V>, false>(               \
        Array<TypeOf<K>> &, Array<TypeOf<V>> &, const Array<TypeOf<K>> &, \
        const Array<TypeOf<V>> &, const unsigned);
#define QL_INSTANTIATE_KEY(K) QL_SORT_VALUE_TYPES_WITH_KEY(K)
// clang-format off
#define QL_SORT_VALUE_TYPES_WITH_KEY(K) \
    QL_INSTANTIATE_PAIR(K, f32)         \
    QL_INSTANTIATE_PAIR(K, f64)         \
    QL_INSTANTIATE_PAIR(K, b8)          \
    QL_INSTANTIATE_PAIR(K, s32)         \
    QL_INSTANTIATE_PAIR(K, u32)         \
    QL_INSTANTIATE_PAIR(K, u8)          \
    QL_INSTANTIATE_PAIR(K, s64)         \
    QL_INSTANTIATE_PAIR(K, u64)         \
    QL_INSTANTIATE_PAIR(K, s16)         \
    QL_INSTANTIATE_PAIR(K, u16)         \
    QL_INSTANTIATE_PAIR(K, c32)         \
    QL_INSTANTIATE_PAIR(K, c64)
// clang-format on
QL_SORT_TYPES(QL_INSTANTIATE_KEY)

}  // namespace QL_BACKEND
