// Connected-component labelling of a binary image.
#include <ql/image.h>

#include "handle.hpp"

#include <image/regions.hpp>

namespace {

// Checks the connectivity, the dimensions and the b8 input, then labels the components in an
// element type the caller chooses. The input type is fixed, so the dispatch runs on the requested
// output type instead.
template <typename T>
ql_array label(const ql_array in, const ql_connectivity connectivity) {
    return makeHandle<T>(detail::regions<T>(asArray<char>(in), connectivity));
}

}  // namespace

ql_err ql_regions(ql_array *out, const ql_array in, const ql_connectivity connectivity,
                  const ql_dtype type) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(2, (connectivity==QL_CONNECTIVITY_4 || connectivity==QL_CONNECTIVITY_8));
        // clang-format on
        const common::ArrayInfo &info = getInfo(in);
        const dim_t in_ndims = info.dims().ndims();
        // clang-format off
        QL_DIM_ASSERT(1, (in_ndims <= 3 && in_ndims >= 2));
        // clang-format on
        if (info.getType() != b8) QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "b8");
        // An unsupported output type is reported against argument 0, the position of the output,
        // not of the input.
        return dispatchType<QL_TYPE_LIST(QL_REGIONS_TYPES)>(type, 0, [&](auto tag) {
            return label<typename decltype(tag)::type>(in, connectivity);
        });
    });
}
