// FAST corners, written once for both backends: the border of at least the
// circle radius, the budget, no launch for an image without a pixel to
// report, the input made dense, and the corners in their order.
#include <vision/corner_arrays.hpp>
#include <vision/corner_rank.hpp>
#include <vision/corner_rules.hpp>
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <algorithm>

namespace QL_BACKEND {

template <typename T>
unsigned fast(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
              const float thr, const unsigned arcLength, const bool nonMax,
              const float featureRatio, const unsigned edge) {
    const ql::dim4 dims = in.dims();
    if (dims.elements() == 0) return 0;
    if (!vision::planeFitsIndices(dims[0], dims[1]))
        QL_ERROR("Corner detectors take planes of fewer than 2^32 pixels", QL_ERR_INVALID_SIZE);
    const unsigned band = vision::fastEdge(edge);
    if (!vision::fastHasCandidates(dims[0], dims[1], band)) return 0;
    const unsigned budget = vision::fastBudget(dims[0], dims[1], featureRatio);
    if (budget == 0) return 0;
    // A dense image's first plane is its first d0 x d1 elements.
    const Array<T> image = corners::densely(in);
    Array<float> cx = emptyArray<float>(ql::dim4()), cy = cx, cs = cx;
    unsigned found =
        kernel::fastCorners<T>(cx, cy, cs, image, thr, arcLength, nonMax, budget, band);
    if (found == 0) return 0;
    // Lists with room for the budget only hold the corners that arrived
    // first: search again with room for every corner, so that the ranking
    // chooses the budget's worth.
    if (dim_t(found) > cx.elements())
        found = kernel::fastCorners<T>(cx, cy, cs, image, thr, arcLength, nonMax, found, band);
    if (dim_t(found) > cx.elements()) found = unsigned(cx.elements());
    const unsigned n = std::min(found, budget);
    corners::ranked(x, y, score, cx, cy, cs, found, n, unsigned(dims[0]));
    return n;
}

QL_INSTANCES(fast, QL_FAST_TYPES)

}  // namespace QL_BACKEND
