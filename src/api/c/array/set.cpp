// ql_set_unique, ql_set_union and ql_set_intersect: vectors as sets.
#include <ql/sort.h>

#include "handle.hpp"

#include <array/set.hpp>
#include <array/sort_types.hpp>

using SetTypes = QL_TYPE_LIST(QL_SORT_TYPES);

// Collects the distinct elements of one vector: 3, 1, 3 holds the set of 1 and 3. is_sorted is the
// caller's statement about the input; it goes to the backend without being checked here.
ql_err ql_set_unique(ql_array *out, const ql_array in, const bool is_sorted) {
    return answer(out, [&] {
        const common::ArrayInfo &in_info = getInfo(in);
        QL_ARG_ASSERT(1, in_info.isVector());
        return dispatchType<SetTypes>(in_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::setUnique<T>(asArray<T>(in), is_sorted));
        });
    });
}

namespace {

// The checks shared by union and intersection, then op on the typed arrays.
template <typename Op>
ql_err combineSets(ql_array *out, const ql_array first, const ql_array second, Op op) {
    // The callers differ only in op, which receives the dispatch tag as well as the two arrays.
    // The tag lets a generic lambda recover the element type and name its backend instance.
    return answer(out, [&] {
        const common::ArrayInfo &first_info = getInfo(first);
        const common::ArrayInfo &second_info = getInfo(second);
        QL_ARG_ASSERT(1, first_info.isVector());
        QL_ARG_ASSERT(1, second_info.isVector());
        const ql_dtype first_type = first_info.getType();
        const ql_dtype second_type = second_info.getType();
        // Nothing is converted between types: both vectors must match, so one dispatch on the
        // first type serves both.
        QL_ARG_ASSERT(1, first_type == second_type);
        return dispatchType<SetTypes>(first_type, 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(op(tag, asArray<T>(first), asArray<T>(second)));
        });
    });
}

}  // namespace

// Elements found in either vector: 1, 2 and 2, 3 give 1, 2, 3. is_unique is passed on as the
// caller's word about both inputs and is not verified here.
ql_err ql_set_union(ql_array *out, const ql_array first, const ql_array second,
                    const bool is_unique) {
    return combineSets(out, first, second, [&](auto tag, const auto &a, const auto &b) {
        using T = typename decltype(tag)::type;
        // op reaches this line only after combineSets has checked the shapes and types, so a and b
        // are both arrays of T.
        return detail::setUnion<T>(a, b, is_unique);
    });
}

// Elements found in both vectors: 1, 2 and 2, 3 give 2. It shares the checks and the is_unique
// rule of the union.
ql_err ql_set_intersect(ql_array *out, const ql_array first, const ql_array second,
                        const bool is_unique) {
    return combineSets(out, first, second, [&](auto tag, const auto &a, const auto &b) {
        using T = typename decltype(tag)::type;
        return detail::setIntersect<T>(a, b, is_unique);
    });
}
