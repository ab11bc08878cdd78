// ql_sort, ql_sort_index and ql_sort_by_key: argument checks and the choice
// of the backend instance for the element types and the direction.
#include <ql/sort.h>

#include "handle.hpp"

#include <array/sort.hpp>
#include <array/sort_types.hpp>

#include <string>
#include <tuple>
#include <utility>

using SortTypes = QL_TYPE_LIST(QL_SORT_TYPES);
using SortValueTypes = QL_TYPE_LIST(QL_SORT_VALUE_TYPES);

// Sorts the values along dim into a new array. An empty input is refused before the dispatch.
ql_err ql_sort(ql_array *out, const ql_array in, const unsigned dim, const bool isAscending) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        QL_DIM_ASSERT(1, info.elements() > 0);
        return dispatchType<SortTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            const detail::Array<T> &input = asArray<T>(in);
            // The direction is a template argument of the backend, so the runtime flag has to pick
            // between two separate instances here.
            return makeHandle<T>(isAscending ? detail::sort<T, true>(input, dim)
                                             : detail::sort<T, false>(input, dim));
        });
    });
}

// Sorts like ql_sort and also returns, for each sorted element, its u32 index. The handles are
// made together, values first, to match out and indices.
ql_err ql_sort_index(ql_array *out, ql_array *indices, const ql_array in, const unsigned dim,
                     const bool isAscending) {
    return answer(out, indices, [&] {
        const common::ArrayInfo &info = getInfo(in);
        QL_DIM_ASSERT(2, info.elements() > 0);
        return dispatchType<SortTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // Both arrays start only as placeholders with default extents; the backend receives
            // them by reference and supplies the sorted results.
            detail::Array<T> val = detail::emptyArray<T>(ql::dim4());
            detail::Array<unsigned> idx = detail::emptyArray<unsigned>(ql::dim4());
            if (isAscending)
                detail::sort_index<T, true>(val, idx, asArray<T>(in), dim);
            else
                detail::sort_index<T, false>(val, idx, asArray<T>(in), dim);
            return makeHandles(val, idx);
        });
    });
}

namespace {

// The pair instance for the key type Tk: the value type is dispatched here.
// The two outputs are the entry point's local slots, written together.
template <typename Tk>
void sort_by_key_tmplt(ql_array *out_keys, ql_array *out_values, const ql_array keys,
                       const ql_array values, const unsigned dim, const bool isAscending) {
    const common::ArrayInfo &vinfo = getInfo(values);
    // This dispatch runs inside the one on the key type, so every pair of a sort type and a sort
    // value type gets its own instance. Adding to either list multiplies the code that is built.
    dispatchType<SortValueTypes>(vinfo.getType(), 1, [&](auto tag) {
        using Tv = typename decltype(tag)::type;
        detail::Array<Tk> okeys = detail::emptyArray<Tk>(ql::dim4());
        detail::Array<Tv> ovals = detail::emptyArray<Tv>(ql::dim4());
        if (isAscending)
            detail::sort_by_key<Tk, Tv, true>(okeys, ovals, asArray<Tk>(keys), asArray<Tv>(values),
                                              dim);
        else
            detail::sort_by_key<Tk, Tv, false>(okeys, ovals, asArray<Tk>(keys), asArray<Tv>(values),
                                               dim);
        // Both slots are assigned in one step after makeHandles returns, so a failure earlier on
        // leaves them null rather than half filled.
        std::tie(*out_keys, *out_values) = makeHandles(okeys, ovals);
    });
}

}  // namespace

// Orders values by their keys: keys 3, 1, 2 with values 10, 20, 30 give keys 1, 2, 3 and values
// 20, 30, 10 when ascending. The value type is independent of the key type.
ql_err ql_sort_by_key(ql_array *out_keys, ql_array *out_values, const ql_array keys,
                      const ql_array values, const unsigned dim, const bool isAscending) {
    return answer(out_keys, out_values, [&] {
        const common::ArrayInfo &kinfo = getInfo(keys);
        const common::ArrayInfo &vinfo = getInfo(values);
        QL_DIM_ASSERT(3, kinfo.elements() > 0);
        // Every key needs exactly one value at the same position, so the full extents must match
        // and not just the element counts.
        QL_DIM_ASSERT(4, kinfo.dims() == vinfo.dims());
        // Complex numbers have no natural order. Testing for them before the dispatch gives these
        // keys their own type mismatch message.
        if (!kinfo.isReal())
            QL_ERROR("Type mismatch inputs\nSort keys are real values; these keys are " +
                         std::string(common::dtypeCode(kinfo.getType())),
                     QL_ERR_TYPE_MISMATCH);
        // Local slots carry the handles out of the nested dispatches; the caller's pointers are
        // left to answer.
        ql_array okeys = nullptr, ovals = nullptr;
        dispatchType<SortTypes>(kinfo.getType(), 1, [&](auto tag) {
            using Tk = typename decltype(tag)::type;
            sort_by_key_tmplt<Tk>(&okeys, &ovals, keys, values, dim, isAscending);
        });
        return std::pair{okeys, ovals};
    });
}
