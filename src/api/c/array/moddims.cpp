// New extents over the same elements: ql_moddims and ql_flat.
#include <ql/array.h>
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"
#include "reshape.hpp"

// Gives in new extents without changing the order or number of its elements: 2x6 may become 3x4 or
// 12, but not 5x2.
ql_err ql_moddims(ql_array *out, const ql_array in, const unsigned ndims, const dim_t *const dims) {
    return answer(out, [&] {
        QL_ARG_ASSERT(2, ndims >= 1);
        QL_ARG_ASSERT(3, dims != NULL);
        // Built only after the two checks above, because it reads the extents through dims.
        const ql::dim4 newDims(ndims, dims);
        const common::ArrayInfo &info = getInfo(in);
        // The count comparison alone would not catch negative extents: -2 and -3 multiply to 6 and
        // would match a six-element input.
        for (unsigned i = 0; i < 4; i++) QL_DIM_ASSERT(3, newDims[i] >= 0);
        // Extents whose product or strides overflow describe no array, even
        // an empty one.
        QL_DIM_ASSERT(3, elementsFit(newDims, 1));
        const dim_t in_elements = info.elements();
        const dim_t new_elements = newDims.elements();
        QL_DIM_ASSERT(1, in_elements == new_elements);
        return dispatchType<ShapeTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(reshapeArray<T>(asArray<T>(in), newDims));
        });
    });
}

// Turns an array into one column: a 2x3 input becomes 6 elements in column-major order.
ql_err ql_flat(ql_array *out, const ql_array in) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        ql_array result = nullptr;
        // A one-dimensional input already has the wanted shape, so it only gets another handle.
        if (info.ndims() == 1) {
            QL_CHECK(ql_retain_array(&result, in));
        } else {
            const dim_t count = info.elements();
            QL_CHECK(ql_moddims(&result, in, 1, &count));
        }
        return result;
    });
}
