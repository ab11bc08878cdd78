// The Sobel operator, written once for both backends.
#include <image/sobel.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

// Fills two new arrays, dx and dy, with the image's dimensions in a single kernel call.
template <typename Ti, typename To>
std::pair<Array<To>, Array<To>> sobel(const Array<Ti> &img, const unsigned &ker_size) {
    // The kernel is never told ker_size, so any other size has to be refused here.
    if (ker_size != 3) QL_ERROR("Sobel kernels have a size of 3", QL_ERR_INVALID_ARGUMENT);
    Array<To> dx = emptyArray<To>(img.dims());
    Array<To> dy = emptyArray<To>(img.dims());
    InParam<Ti> in = img;
    kernel::sobel<Ti, To>(dx, dy, in);
    return {dx, dy};
}

QL_SOBEL_INSTANCES(sobel)

}  // namespace QL_BACKEND
