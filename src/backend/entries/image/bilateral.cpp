// The bilateral filter, written once for both backends.
#include <image/bilateral.hpp>
#include <image/smoothing_plan.hpp>
#include <image/smoothing_types.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename inType, typename outType, bool isColor>
Array<outType> bilateral(const Array<inType> &in, const float &sigma_space,
                         const float &sigma_color) {
    // The tile and the weight table of a block live in its shared memory: a
    // window too wide for it (the spatial sigma, argument 2 of ql_bilateral)
    // is refused before anything is made.
    const bool sigma_space_window_fits_a_block =
        smoothing::bilateralFits(smoothing::bilateralRadius(sigma_space), sizeof(outType));
    // clang-format off
    QL_ARG_ASSERT(2, (sigma_space_window_fits_a_block));
    // clang-format on
    Array<outType> out = emptyArray<outType>(in.dims());
    kernel::bilateral<inType, outType>(out, in, sigma_space, sigma_color);
    return out;
}

QL_BILATERAL_OPERATION_INSTANCES(bilateral)

}  // namespace QL_BACKEND
