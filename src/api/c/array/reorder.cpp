// ql_reorder: the four dimensions of an array permuted. The plain exchange of
// the first two of a three-dimensional array is a transpose.
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"

#include <array/reorder.hpp>

namespace {

// Does the work for the public overload below. It uses frame and writes out itself because one
// path hands out on to ql_transpose, which fills it.
ql_err ql_reorder(ql_array *out, const ql_array in, const ql::dim4 &rdims) {
    return frame([&] {
        QL_ARG_ASSERT(0, out != nullptr);
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 idims = info.dims();
        QL_DIM_ASSERT(1, info.elements() > 0);
        // Entry r holds r until some position claims it and -1 afterwards, so a repeated dimension
        // fails. For (1, 1, 2, 3) the second 1 finds -1 and is reported for argument 3. The range
        // tests come first because r indexes the array.
        dim_t allDims[4] = {0, 1, 2, 3};
        for (int i = 0; i < 4; i++) {
            const dim_t r = rdims[i];
            if (r < 0 || r > 3 || allDims[r] != r)
                throw common::DimensionError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, i + 2,
                                             "rdims[i] == allDims[rdims[i]]");
            allDims[r] = -1;
        }
        // This shortcut needs a last extent of 1; four-dimensional inputs take the general reorder
        // even for this order.
        if (idims[3] == 1 && rdims == ql::dim4(1, 0, 2, 3)) return ql_transpose(out, in, false);
        const ql_array result = dispatchType<ShapeTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::reorder<T>(asArray<T>(in), rdims));
        });
        *out = result;
        // The handle is stored only after the dispatch succeeded, so a throw there leaves out
        // untouched.
        return QL_SUCCESS;
    });
}

}  // namespace

ql_err ql_reorder(ql_array *out, const ql_array in, const unsigned x, const unsigned y,
                  const unsigned z, const unsigned w) {
    return ql_reorder(out, in, ql::dim4(x, y, z, w));
}
