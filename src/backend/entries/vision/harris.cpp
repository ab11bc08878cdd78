// Harris corners, written once for both backends: the window, the products
// of the derivatives smoothed by the separable convolution, the candidate
// capacity, and the corners in their order.
#include <vision/corner_arrays.hpp>
#include <vision/corner_rank.hpp>
#include <vision/corner_rules.hpp>
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <signal/convolve.hpp>
#include <signal/convolve_plan.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <vector>

namespace QL_BACKEND {

// Settles the cases that yield no corner or an error before any device array is made, then forms
// three planes of derivative products, smooths each with the same window and searches them for
// corners. The candidates found are ranked into x, y and score, and n is returned. Every return of
// 0 leaves those three arrays as the caller passed them, so only the count tells whether they were
// filled.
template <typename T>
unsigned harris(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
                const unsigned maxCorners, const float minResponse, const float sigma,
                const unsigned filterLen, const float kThr) {
    const ql::dim4 dims = in.dims();
    if (dims.elements() == 0) return 0;
    if (!vision::planeFitsIndices(dims[0], dims[1]))
        QL_ERROR("Corner detectors take planes of fewer than 2^32 pixels", QL_ERR_INVALID_SIZE);
    const unsigned border = vision::harrisBorder(filterLen);
    if (!convplan::separableLengthFits(filterLen) || filterLen < 2)
        QL_ERROR("Harris windows have 2 to 31 taps", QL_ERR_NOT_SUPPORTED);
    // Tested after the window length, so a bad filterLen is an error even on a plane too small for
    // corners; only an empty input returns 0 before that check.
    if (!vision::harrisHasCandidates(dims[0], dims[1], border)) return 0;
    const unsigned limit = vision::harrisCornerLimit(dims[0] * dims[1]);
    if (limit == 0) return 0;
    const Array<T> image = corners::densely(in);

    std::vector<T> taps(filterLen);
    vision::harrisWindow<T>(taps.data(), filterLen, sigma);
    // One column of taps serves both passes of convolve2, so the weight at offset (i, j) is
    // taps[i] * taps[j].
    const Array<T> window = arrayFromHostData<T>(ql::dim4(dim_t(filterLen), 1, 1, 1), taps.data());

    Array<T> ixx = emptyArray<T>(dims), ixy = emptyArray<T>(dims), iyy = emptyArray<T>(dims);
    kernel::harrisProducts<T>(ixx, ixy, iyy, image);
    const Array<T> sxx = convolve2<T, T>(ixx, window, window, false);
    const Array<T> sxy = convolve2<T, T>(ixy, window, window, false);
    const Array<T> syy = convolve2<T, T>(iyy, window, window, false);

    // With a budget every strict maximum of non-negative response competes.
    const float minResp = maxCorners > 0 ? 0.0f : minResponse;
    const Array<T> dxx = corners::densely(sxx), dxy = corners::densely(sxy),
                   dyy = corners::densely(syy);
    const corners::Found c =
        corners::searchWithRoom(limit, [&](Array<float> &cx, Array<float> &cy, Array<float> &cs) {
            // With maxCorners 50 and minResponse 10, minResp is 0 here, so a maximum of response 3
            // still competes.
            return kernel::harrisCorners<T>(cx, cy, cs, dxx, dxy, dyy, kThr, minResp, border);
        });
    const unsigned n = vision::harrisCount(c.count, limit, maxCorners);
    if (n == 0) return 0;
    corners::ranked(x, y, score, c.x, c.y, c.score, c.count, n, unsigned(dims[0]));
    return n;
}

QL_INSTANCES(harris, QL_HARRIS_TYPES)

}  // namespace QL_BACKEND
