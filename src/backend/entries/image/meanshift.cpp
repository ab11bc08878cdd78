// The mean-shift filter, written once for both backends.
#include <image/meanshift.hpp>
#include <image/smoothing_plan.hpp>
#include <image/smoothing_types.hpp>
#include <tables/instances.hpp>

#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename T, bool isColor>
Array<T> meanshift(const Array<T> &in, const float &s_sigma, const float &c_sigma,
                   const unsigned iter) {
    Array<T> out = emptyArray<T>(in.dims());
    // The requested count goes through meanShiftIterations first, so the kernel may run a
    // different number than iter. isColor is fixed at compile time, giving colour and grey images
    // separate kernel instantiations.
    kernel::meanshift<T, isColor>(out, in, s_sigma, c_sigma, smoothing::meanShiftIterations(iter));
    return out;
}

QL_MEANSHIFT_INSTANCES(meanshift)

}  // namespace QL_BACKEND
