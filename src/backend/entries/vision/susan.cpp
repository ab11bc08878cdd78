// SUSAN corners, written once for both backends: the budget, no launch for
// an image without a pixel to report, the input made dense and the corners
// in their order.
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
unsigned susan(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
               const unsigned radius, const float diffThr, const float geomThr,
               const float featureRatio, const unsigned edge) {
    const ql::dim4 dims = in.dims();
    if (dims.elements() == 0) return 0;
    if (!vision::planeFitsIndices(dims[0], dims[1]))
        QL_ERROR("Corner detectors take planes of fewer than 2^32 pixels", QL_ERR_INVALID_SIZE);
    // Radius 0 gives every pixel the same response, which has no strict
    // maximum.
    if (radius == 0 || !vision::susanHasCandidates(dims[0], dims[1], edge)) return 0;
    const unsigned budget = vision::susanBudget(dims.elements(), featureRatio);
    if (budget == 0) return 0;
    const Array<T> image = corners::densely(in);
    const corners::Found c =
        corners::searchWithRoom(budget, [&](Array<float> &cx, Array<float> &cy, Array<float> &cs) {
            return kernel::susanCorners<T>(cx, cy, cs, image, radius, diffThr, geomThr, edge);
        });
    const unsigned found = c.count;
    if (found == 0) return 0;
    const unsigned n = std::min(found, budget);
    // x is the position along dimension 0, y that along dimension 1.
    corners::ranked(y, x, score, c.y, c.x, c.score, found, n, unsigned(dims[0]));
    return n;
}

QL_INSTANCES(susan, QL_SUSAN_TYPES)

}  // namespace QL_BACKEND
