// ql_select, ql_select_scalar_r and ql_select_scalar_l: a new array whose
// elements come from one operand where a b8 condition is non-zero and from
// the other elsewhere.
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"
#include "select_scalar.hpp"

#include <array/select.hpp>

#include <algorithm>

namespace {

// The step of the scalar forms, after their checks: a new array of arr's
// dims, the scalar where the condition is zero (flip false) or non-zero (flip
// true). A type outside the twelve names typeArg.
template <bool flip>
ql_array selectScalarEntry(const ql_array cond, const ql_array arr, const double scalar,
                           int typeArg) {
    return dispatchType<ShapeTypes>(getInfo(arr).getType(), typeArg, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const detail::Array<T> &a = asArray<T>(arr);
        detail::Array<T> out = detail::emptyArray<T>(a.dims());
        detail::select_scalar<T, flip>(out, asArray<char>(cond), a, selectScalar<T>(scalar));
        return makeHandle<T>(out);
    });
}

}  // namespace

void checkScalarCondition(const common::ArrayInfo &cinfo, const common::ArrayInfo &info,
                          const char *ndimsText, const char *dimsText) {
    QL_ARG_ASSERT(1, cinfo.getType() == b8);
    if (cinfo.ndims() != info.ndims())
        throw common::DimensionError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, 1, ndimsText);
    for (unsigned i = 0; i < 4; i++) {
        if (cinfo.dims()[i] != info.dims()[i])
            throw common::DimensionError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, 1, dimsText);
    }
}

ql_err ql_select(ql_array *out, const ql_array cond, const ql_array a, const ql_array b) {
    return answer(out, [&] {
        const common::ArrayInfo &ainfo = getInfo(a);
        const common::ArrayInfo &binfo = getInfo(b);
        const common::ArrayInfo &cinfo = getInfo(cond);
        QL_ARG_ASSERT(2, ainfo.getType() == binfo.getType());
        QL_ARG_ASSERT(1, cinfo.getType() == b8);
        QL_DIM_ASSERT(1, cinfo.ndims() == std::min(ainfo.ndims(), binfo.ndims()));
        const ql::dim4 &adims = ainfo.dims();
        const ql::dim4 &bdims = binfo.dims();
        const ql::dim4 &cdims = cinfo.dims();
        ql::dim4 odims(1, 1, 1, 1);
        for (unsigned i = 0; i < 4; i++) {
            QL_DIM_ASSERT(1, cdims[i] == std::min(adims[i], bdims[i]));
            QL_DIM_ASSERT(2, adims[i] == bdims[i] || adims[i] == 1 || bdims[i] == 1);
            // An empty operand has nothing to repeat along the other's extent.
            QL_DIM_ASSERT(2, adims[i] == bdims[i] || std::min(adims[i], bdims[i]) > 0);
            odims[i] = std::max(adims[i], bdims[i]);
        }
        return dispatchType<ShapeTypes>(ainfo.getType(), 2, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> result = detail::emptyArray<T>(odims);
            detail::select<T>(result, asArray<char>(cond), asArray<T>(a), asArray<T>(b));
            return makeHandle<T>(result);
        });
    });
}

ql_err ql_select_scalar_r(ql_array *out, const ql_array cond, const ql_array a, const double b) {
    return answer(out, [&] {
        const common::ArrayInfo &ainfo = getInfo(a);
        checkScalarCondition(getInfo(cond), ainfo, "cinfo.ndims() == ainfo.ndims()",
                             "cdims[i] == adims[i]");
        return selectScalarEntry<false>(cond, a, b, 2);
    });
}

ql_err ql_select_scalar_l(ql_array *out, const ql_array cond, const double a, const ql_array b) {
    return answer(out, [&] {
        const common::ArrayInfo &binfo = getInfo(b);
        checkScalarCondition(getInfo(cond), binfo, "cinfo.ndims() == binfo.ndims()",
                             "cdims[i] == bdims[i]");
        return selectScalarEntry<true>(cond, b, a, 3);
    });
}
