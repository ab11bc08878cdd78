#include <sort.hpp>
#include <sort_driver.hpp>
#include <sort_types.hpp>

namespace cuda {

template <typename Tk, typename Tv, bool isAscending>
void sort_by_key(Array<Tk> &okey, Array<Tv> &oval, const Array<Tk> &ikey, const Array<Tv> &ival,
                 const unsigned dim) {
    sorting::sortByKey<Tk, Tv, isAscending>(okey, oval, ikey, ival, dim);
}

// Keys of every sortable type with values of every type, in both orders. The
// pairs share their thrust work (one sort per key type, one gather per value
// width), so these instances are cheap to compile.
#define INSTANTIATE_PAIR(K, V)                                                               \
    template void sort_by_key<TypeOf<K>, TypeOf<V>, true>(                                   \
        Array<TypeOf<K>> &, Array<TypeOf<V>> &, const Array<TypeOf<K>> &,                    \
        const Array<TypeOf<V>> &, const unsigned);                                           \
    template void sort_by_key<TypeOf<K>, TypeOf<V>, false>(                                  \
        Array<TypeOf<K>> &, Array<TypeOf<V>> &, const Array<TypeOf<K>> &,                    \
        const Array<TypeOf<V>> &, const unsigned);
#define INSTANTIATE_KEY(K) QL_SORT_VALUE_TYPES_WITH_KEY(K)
#define QL_SORT_VALUE_TYPES_WITH_KEY(K) \
    INSTANTIATE_PAIR(K, f32) INSTANTIATE_PAIR(K, f64) INSTANTIATE_PAIR(K, b8)   \
    INSTANTIATE_PAIR(K, s32) INSTANTIATE_PAIR(K, u32) INSTANTIATE_PAIR(K, u8)   \
    INSTANTIATE_PAIR(K, s64) INSTANTIATE_PAIR(K, u64) INSTANTIATE_PAIR(K, s16)  \
    INSTANTIATE_PAIR(K, u16) INSTANTIATE_PAIR(K, c32) INSTANTIATE_PAIR(K, c64)
QL_SORT_TYPES(INSTANTIATE_KEY)

}  // namespace cuda
