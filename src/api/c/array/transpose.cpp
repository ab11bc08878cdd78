// ql_transpose and ql_transpose_inplace: the first two dimensions of every
// matrix of a batch exchanged, optionally conjugating. A vector's transpose
// is a reshape.
#include <ql/arith.h>
#include <ql/array.h>
#include <ql/shape.h>

#include "elementwise.hpp"
#include "handle.hpp"
#include "shape_family.hpp"

#include <plans/shape_rules.hpp>
#include <array/transpose.hpp>

ql_err ql_transpose(ql_array *out, ql_array in, const bool conjugate) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        if (dims[0] == 1 || dims[1] == 1) {
            // All four extents: an empty vector has no dimensions by ndims()
            // and would ask for a reshape to none.
            const ql::dim4 newDims = common::transposedDims(dims);
            const unsigned n = 4;
            ql_array result = nullptr;
            if (!conjugate) {
                QL_CHECK(ql_moddims(&result, in, n, newDims.get()));
                return result;
            }
            HandleGuard conj;
            QL_CHECK(ql_conjg(conj.out(), in));
            QL_CHECK(ql_moddims(&result, conj.get(), n, newDims.get()));
            HandleGuard owned(result);
            conj.release();
            return owned.take();
        }
        return dispatchType<ShapeTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::transpose<T>(asArray<T>(in), conjugate));
        });
    });
}

ql_err ql_transpose_inplace(ql_array in, const bool conjugate) {
    return frame([&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 &dims = info.dims();
        QL_DIM_ASSERT(0, dims[0] == dims[1]);
        // A 1x1 matrix is its own transpose, but its conjugate is not.
        if (dims[0] == 1 && !(conjugate && info.isComplex())) return;
        dispatchType<ShapeTypes>(info.getType(), 0, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::transpose_inplace<T>(asArray<T>(in), conjugate);
        });
    });
}
