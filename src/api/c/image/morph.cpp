// Grey-level morphology of images and volumes (ql_dilate, ql_erode,
// ql_dilate3, ql_erode3): the dimension checks, then the backend with the
// mask converted to the input's element type.
#include <ql/image.h>

#include "array/cast_array.hpp"
#include "handle.hpp"

#include <image/morph.hpp>
#include <image/morph_types.hpp>

#include <ql/dim4.hpp>

namespace {

// Four entry points share two templates, one for two-dimensional masks and one for
// three-dimensional ones; the bool parameter selects dilation or erosion at compile time. Each
// template checks the dimension counts, dispatches on the image's type, converts the mask to that
// type and wraps the backend's result in a handle of the same type.
template <bool isDilation>
ql_err morph(ql_array *out, const ql_array &in, const ql_array &mask) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const common::ArrayInfo &mInfo = getInfo(mask);
        const unsigned in_ndims = info.dims().ndims();
        const unsigned mask_ndims = mInfo.dims().ndims();
        // clang-format off
        QL_DIM_ASSERT(1, (in_ndims >= 2));
        // The mask needs exactly two dimensions, though the image may have more: a 3 x 3 x 3 mask
        // is refused here and belongs to morph3d.
        QL_DIM_ASSERT(2, (mask_ndims == 2));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_MORPH_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The mask may come in another type than the image's: a u8 mask for an f32 image
            // becomes float, so that the backend gets both as T.
            const detail::Array<T> m = castArray<T>(mask);
            return makeHandle<T>(detail::morph<T, isDilation>(asArray<T>(in), m));
        });
    });
}

template <bool isDilation>
ql_err morph3d(ql_array *out, const ql_array &in, const ql_array &mask) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const common::ArrayInfo &mInfo = getInfo(mask);
        const unsigned in_ndims = info.dims().ndims();
        const unsigned mask_ndims = mInfo.dims().ndims();
        // clang-format off
        QL_DIM_ASSERT(1, (in_ndims >= 3));
        // A flat 3 x 3 mask has two dimensions and fails here, even for a volume.
        QL_DIM_ASSERT(2, (mask_ndims == 3));
        // clang-format on
        return dispatchType<QL_TYPE_LIST(QL_MORPH_TYPES)>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            const detail::Array<T> m = castArray<T>(mask);
            return makeHandle<T>(detail::morph3d<T, isDilation>(asArray<T>(in), m));
        });
    });
}

}  // namespace

ql_err ql_dilate(ql_array *out, const ql_array in, const ql_array mask) {
    return morph<true>(out, in, mask);
}

ql_err ql_erode(ql_array *out, const ql_array in, const ql_array mask) {
    return morph<false>(out, in, mask);
}

ql_err ql_dilate3(ql_array *out, const ql_array in, const ql_array mask) {
    return morph3d<true>(out, in, mask);
}

ql_err ql_erode3(ql_array *out, const ql_array in, const ql_array mask) {
    return morph3d<false>(out, in, mask);
}
