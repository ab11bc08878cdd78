// Where the corners of an image land under a 3 x 3 transform. The nine
// entries come to the host and the four corners are worked out there, in the
// matrix's type: w = t6 X + t7 Y + t8, then X' = (t0 X + t1 Y + t2) (1 / w)
// and Y' = (t3 X + t4 Y + t5) (1 / w).
#include <ql/array.h>
#include <ql/image.h>

#include "handle.hpp"

#include <array>

namespace {

template <typename T>
ql_array transformCoordinates(const ql_array tf, const float d0, const float d1, ql_dtype type) {
    std::array<T, 9> t;
    QL_CHECK(ql_get_data_ptr(t.data(), tf));
    const T h = static_cast<T>(d0), w = static_cast<T>(d1);
    const T X[4] = {0, 0, w, w};
    const T Y[4] = {0, h, h, 0};
    std::array<T, 8> corners;
    for (int i = 0; i < 4; ++i) {
        const T r = T(1) / (X[i] * t[6] + Y[i] * t[7] + t[8]);
        corners[i] = (X[i] * t[0] + Y[i] * t[1] + t[2]) * r;
        corners[4 + i] = (X[i] * t[3] + Y[i] * t[4] + t[5]) * r;
    }
    const dim_t dims[] = {4, 2};
    HandleGuard result;
    QL_CHECK(ql_create_array(result.out(), corners.data(), 2, dims, type));
    return result.take();
}

}  // namespace

ql_err ql_transform_coordinates(ql_array *out, const ql_array tf, const float d0, const float d1) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(tf);
        const ql::dim4 tfDims = info.dims();
        // clang-format off
        QL_ARG_ASSERT(1, (tfDims[0]==3 && tfDims[1]==3 && tfDims.ndims()==2));
        // clang-format on
        switch (info.getType()) {
            case f32:
                return transformCoordinates<float>(tf, d0, d1, f32);
            case f64:
                return transformCoordinates<double>(tf, d0, d1, f64);
            default:
                QL_TYPE_ERROR_ACCEPTING(1, info.getType(), "f32, f64");
        }
    });
}
