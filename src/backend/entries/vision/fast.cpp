// FAST corners, written once for both backends: the border of at least the
// circle radius, the budget, no launch for an image without a pixel to
// report, and the input made dense.
#include <vision/corner_arrays.hpp>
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
    return kernel::fastCorners<T>(x, y, score, image, thr, arcLength, nonMax, budget, band);
}

QL_INSTANCES(fast, QL_FAST_TYPES)

}  // namespace QL_BACKEND
