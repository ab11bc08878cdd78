// ql_join and ql_join_many: arrays of one element type placed one after
// another along a dimension, by the backend join.
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"

#include <array/join.hpp>

#include <vector>

// Joins exactly two arrays. Their extents must agree in every dimension but dim, where they add
// up: 2x3 and 2x4 along dim 1 give 2x7.
ql_err ql_join(ql_array *out, const int dim, const ql_array first, const ql_array second) {
    return answer(out, [&] {
        const common::ArrayInfo &finfo = getInfo(first);
        const common::ArrayInfo &sinfo = getInfo(second);
        const ql::dim4 &fdims = finfo.dims();
        const ql::dim4 &sdims = sinfo.dims();
        QL_ARG_ASSERT(1, dim >= 0 && dim < 4);
        // Equal types let the single dispatch below, on the first array's type, fix T for both
        // asArray calls.
        QL_ARG_ASSERT(2, finfo.getType() == sinfo.getType());
        QL_DIM_ASSERT(2, sinfo.elements() > 0);
        QL_DIM_ASSERT(3, finfo.elements() > 0);
        // The join dimension is skipped because only there may the extents differ.
        for (int i = 0; i < 4; i++) {
            if (i != dim) QL_DIM_ASSERT(2, fdims[i] == sdims[i]);
        }
        return dispatchType<ShapeTypes>(finfo.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::join<T>(dim, asArray<T>(first), asArray<T>(second)));
        });
    });
}

// Joins 2 to 10 arrays in the order of inputs, under the same rules as ql_join.
ql_err ql_join_many(ql_array *out, const int dim, const unsigned n_arrays, const ql_array *inputs) {
    return answer(out, [&] {
        QL_ARG_ASSERT(3, n_arrays > 1 && n_arrays <= 10);
        QL_ARG_ASSERT(3, inputs != NULL);
        // Type and extents are gathered once per input, so the checks below can compare each array
        // with the first.
        std::vector<common::ArrayInfo> info;
        std::vector<ql::dim4> dims;
        info.reserve(n_arrays);
        dims.reserve(n_arrays);
        for (unsigned i = 0; i < n_arrays; i++) {
            info.push_back(getInfo(inputs[i]));
            dims.push_back(info.back().dims());
        }
        QL_ARG_ASSERT(1, dim >= 0 && dim < 4);
        // Starts at 0 although the type comparison is trivial there, because the first array must
        // be shown to be non-empty too.
        for (unsigned i = 0; i < n_arrays; i++) {
            QL_ARG_ASSERT(3, info[0].getType() == info[i].getType());
            QL_DIM_ASSERT(3, info[i].elements() > 0);
        }
        for (int i = 0; i < 4; i++) {
            if (i == dim) continue;
            // Comparing with array 0 alone is enough: extents that all equal its extents also
            // equal each other.
            for (unsigned j = 1; j < n_arrays; j++) QL_DIM_ASSERT(3, dims[0][i] == dims[j][i]);
        }
        return dispatchType<ShapeTypes>(info[0].getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            std::vector<detail::Array<T>> arrays;
            arrays.reserve(n_arrays);
            // Every input is read as T, which holds because the loop above matched all types to
            // info[0].
            for (unsigned i = 0; i < n_arrays; i++) arrays.push_back(asArray<T>(inputs[i]));
            return makeHandle<T>(detail::join<T>(dim, arrays));
        });
    });
}
