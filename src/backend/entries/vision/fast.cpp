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

namespace {

// The search of fastUnranked on a dense image, with the border band already
// taken: lists with room for room corners only hold the corners that arrived
// first, so a search that finds more runs again with room for every one.
// With ranked, *ranked says whether the search's lists hold the corners in
// their order (where the backend ranks them in the search itself).
template <typename T>
unsigned searchAll(Array<float> &cx, Array<float> &cy, Array<float> &cs, const Array<T> &image,
                   const float thr, const unsigned arcLength, const bool nonMax,
                   const unsigned room, const unsigned band, bool *ranked = nullptr) {
    unsigned found =
        kernel::fastCorners<T>(cx, cy, cs, image, thr, arcLength, nonMax, room, band, ranked);
    if (found == 0) return 0;
    if (dim_t(found) > cx.elements()) {
        found =
            kernel::fastCorners<T>(cx, cy, cs, image, thr, arcLength, nonMax, found, band, nullptr);
        if (ranked) *ranked = false;
    }
    if (dim_t(found) > cx.elements()) found = unsigned(cx.elements());
    return found;
}

// Whether the plane of dims has a pixel to report with the band of edge;
// refuses a plane the kernels cannot index.
bool searchable(const ql::dim4 &dims, unsigned band) {
    if (dims.elements() == 0) return false;
    if (!vision::planeFitsIndices(dims[0], dims[1]))
        QL_ERROR("Corner detectors take planes of fewer than 2^32 pixels", QL_ERR_INVALID_SIZE);
    return vision::fastHasCandidates(dims[0], dims[1], band);
}

}  // namespace

template <typename T>
unsigned fastUnranked(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
                      const float thr, const unsigned arcLength, const bool nonMax,
                      const unsigned room, const unsigned edge) {
    const unsigned band = vision::fastEdge(edge);
    if (!searchable(in.dims(), band) || room == 0) return 0;
    return searchAll<T>(x, y, score, corners::densely(in), thr, arcLength, nonMax, room, band);
}

template <typename T>
unsigned fast(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
              const float thr, const unsigned arcLength, const bool nonMax,
              const float featureRatio, const unsigned edge) {
    const ql::dim4 dims = in.dims();
    const unsigned band = vision::fastEdge(edge);
    if (!searchable(dims, band)) return 0;
    const unsigned budget = vision::fastBudget(dims[0], dims[1], featureRatio);
    if (budget == 0) return 0;
    // A dense image's first plane is its first d0 x d1 elements. The search
    // keeps every corner, so that the ranking chooses the budget's worth.
    Array<float> cx = emptyArray<float>(ql::dim4()), cy = cx, cs = cx;
    bool inOrder = false;
    const unsigned found = searchAll<T>(cx, cy, cs, corners::densely(in), thr, arcLength, nonMax,
                                        budget, band, &inOrder);
    if (found == 0) return 0;
    const unsigned n = std::min(found, budget);
    if (inOrder) {
        // The search gave every corner (no more than the budget) in order.
        x = cx;
        y = cy;
        score = cs;
        return n;
    }
    corners::ranked(x, y, score, cx, cy, cs, found, n, unsigned(dims[0]));
    return n;
}

QL_INSTANCES(fast, QL_FAST_TYPES)
QL_INSTANCES(fastUnranked, QL_FAST_TYPES)

}  // namespace QL_BACKEND
