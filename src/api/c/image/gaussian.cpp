// Gaussian filters (ql_gaussian_kernel) and the difference of two Gaussian
// smoothings of an image (ql_dog), image/gaussian.hpp.
#include <ql/image.h>

#include "array/cast_array.hpp"
#include "handle.hpp"

#include <image/gaussian.hpp>

// Checks the arguments, then has the backend compute and wraps its result in a handle, all inside
// the callable passed to answer. The kernel comes out as f32, and its sigmas go to the backend as
// given. The difference of Gaussians takes its working type from the input's.
ql_err ql_gaussian_kernel(ql_array *out, const int rows, const int cols, const double sigma_r,
                          const double sigma_c) {
    return answer(out, [&] {
        // clang-format off
        QL_ARG_ASSERT(1, (rows>0));
        QL_ARG_ASSERT(2, (cols>0));
        // clang-format on
        return makeHandle<float>(detail::gaussianKernel(rows, cols, sigma_r, sigma_c));
    });
}

ql_err ql_dog(ql_array *out, const ql_array in, const int radius1, const int radius2) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 inDims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (inDims.ndims()>=2));
        QL_ARG_ASSERT(1, (inDims.ndims()<=3));
        // Zero is accepted as a radius; a negative one stops here, before the input is converted.
        QL_ARG_ASSERT(2, (radius1>=0));
        QL_ARG_ASSERT(3, (radius2>=0));
        // clang-format on
        switch (info.getType()) {
            case b8:
            case u8:
            case s16:
            case u16:
            case s32:
            case u32:
            case f32:
                // Integer and b8 images are converted to float first, so the difference can be
                // negative or fractional: a u8 image gives an f32 result.
                return makeHandle<float>(
                    detail::dog<float>(castArray<float>(in), radius1, radius2));
            case f64:
                return makeHandle<double>(
                    detail::dog<double>(castArray<double>(in), radius1, radius2));
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, f64, b8, s32, u32, u8, s16, u16");
        }
    });
}
