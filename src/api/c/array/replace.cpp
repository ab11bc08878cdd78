// ql_replace and ql_replace_scalar: the selection written into the first
// array itself, in the buffer it already has (a view writes into its
// parent's), keeping its elements where the b8 condition is non-zero.
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"
#include "select_scalar.hpp"

#include <array/select.hpp>

#include <algorithm>

ql_err ql_replace(ql_array a, const ql_array cond, const ql_array b) {
    return frame([&] {
        const common::ArrayInfo &ainfo = getInfo(a);
        const common::ArrayInfo &binfo = getInfo(b);
        const common::ArrayInfo &cinfo = getInfo(cond);
        QL_ARG_ASSERT(2, ainfo.getType() == binfo.getType());
        QL_ARG_ASSERT(1, cinfo.getType() == b8);
        QL_DIM_ASSERT(1, ainfo.ndims() >= binfo.ndims());
        const ql::dim4 &adims = ainfo.dims();
        const ql::dim4 &bdims = binfo.dims();
        const ql::dim4 &cdims = cinfo.dims();
        // The condition has the smaller extents of a and b, or a's own: where
        // b repeats an extent of 1, a condition of a's extents still picks
        // element by element which of a's elements take b's value.
        const bool condOfA = cdims == adims;
        if (!condOfA) QL_DIM_ASSERT(1, cinfo.ndims() == std::min(ainfo.ndims(), binfo.ndims()));
        for (unsigned i = 0; i < 4; i++) {
            if (!condOfA) QL_DIM_ASSERT(1, cdims[i] == std::min(adims[i], bdims[i]));
            QL_DIM_ASSERT(2, adims[i] == bdims[i] || bdims[i] == 1);
        }
        dispatchType<ShapeTypes>(ainfo.getType(), 2, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> &target = asArray<T>(a);
            detail::select<T>(target, asArray<char>(cond), target, asArray<T>(b));
        });
    });
}

ql_err ql_replace_scalar(ql_array a, const ql_array cond, const double b) {
    return frame([&] {
        const common::ArrayInfo &ainfo = getInfo(a);
        checkScalarCondition(getInfo(cond), ainfo, "cinfo.ndims() == ainfo.ndims()",
                             "cdims[i] == adims[i]");
        dispatchType<ShapeTypes>(ainfo.getType(), 0, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> &target = asArray<T>(a);
            detail::select_scalar<T, false>(target, asArray<char>(cond), target,
                                            selectScalar<T>(b));
        });
    });
}
