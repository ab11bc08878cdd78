// The 3 x 3 Sobel derivatives of an image (ql_sobel_operator).
#include <ql/image.h>

#include "handle.hpp"

#include <image/sobel.hpp>

#include <ql/dim4.hpp>

// Accepts a kernel size of 3 alone and an image of at least two dimensions, then computes both
// derivatives in one backend call. Their type, SobelOutput, follows from the input's type and is
// shared by both results.
ql_err ql_sobel_operator(ql_array *dx, ql_array *dy, const ql_array img, const unsigned ker_size) {
    return answer(dx, dy, [&] {
        // clang-format off
        QL_ARG_ASSERT(4, (ker_size==3));
        // clang-format on
        const common::ArrayInfo &info = getInfo(img);
        const ql::dim4 dims = info.dims();
        // clang-format off
        QL_DIM_ASSERT(3, (dims.ndims() >= 2));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_SOBEL_TYPES)>(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            using To = detail::SobelOutput<Ti>;
            const auto grads = detail::sobel<Ti, To>(asArray<Ti>(img), ker_size);
            // The order matters: the pair's first array answers dx and its second dy.
            return makeHandles<To, To>(grads.first, grads.second);
        });
    });
}
