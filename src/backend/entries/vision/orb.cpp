// The oriented binary feature detector, written once for both backends: the
// pyramid of vision::orbPyramid, the corner search on every level, the
// ranking of each level's corners by their corner response, the budget cut,
// the orientation, the optional smoothing and the descriptors, each level's
// written in place after the levels before it.
#include <vision/corner_rank.hpp>
#include <vision/corner_rules.hpp>
#include <vision/corners.hpp>
#include <vision/orb.hpp>
#include <vision/orb_plan.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <image/transform.hpp>
#include <signal/convolve.hpp>
#include <array/index.hpp>
#include <array/sort.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace QL_BACKEND {

namespace {

// The kernels read an image as a dense plane from its first element: a view
// with other strides is copied first.
template <typename T>
Array<T> densely(const Array<T> &in) {
    if (in.isLinear()) return in;
    return copyArray<T>(in);
}

// The normalised taps of a Gaussian of len taps and the given sigma, centred
// on tap (len - 1) / 2, the sum taken in T.
template <typename T>
std::vector<T> gaussianTaps(int len, double sigma) {
    std::vector<T> taps(static_cast<size_t>(len));
    const double s = sigma > 0.0 ? sigma : 0.25 * len;
    T sum = T(0);
    for (int i = 0; i < len; ++i) {
        const double x = double(i - (len - 1) / 2);
        taps[size_t(i)] = T(std::exp(-x * x / (2.0 * s * s)) / std::sqrt(2.0 * M_PI * s * s));
        sum += taps[size_t(i)];
    }
    for (T &t : taps) t /= sum;
    return taps;
}

// The results of every level, each level's written in place at its offset:
// the lists hold room for the most features the levels can keep, and the
// descriptors eight words per feature.
struct OrbResults {
    Array<float> x, y, score, orientation, size;
    Array<unsigned> desc;
};

// n elements of a dense buffer from element offset on, as a one-dimensional
// view (rows elements per column: (rows, n) for the descriptors).
template <typename E>
Array<E> span(const Array<E> &buffer, unsigned offset, unsigned n, dim_t rows = 1) {
    const dim_t total = rows * dim_t(n);
    const ql::dim4 dims = rows == 1 ? ql::dim4(n, 1, 1, 1) : ql::dim4(rows, n, 1, 1);
    const ql::dim4 strides =
        rows == 1 ? ql::dim4(1, total, total, total) : ql::dim4(1, rows, total, total);
    return Array<E>(buffer, dims, rows * dim_t(offset), strides);
}

// The first n features of a list with room for capacity: the list itself
// when full, a view of its start otherwise.
template <typename E>
Array<E> kept(const Array<E> &buffer, unsigned n, unsigned capacity, dim_t rows = 1) {
    if (n == capacity) return buffer;
    return span(buffer, 0, n, rows);
}

}  // namespace

template <typename T>
unsigned orb(Array<float> &x, Array<float> &y, Array<float> &score, Array<float> &orientation,
             Array<float> &size, Array<unsigned> &desc, const Array<T> &image, const float fastThr,
             const unsigned maxFeat, const float sclFctr, const unsigned levels,
             const bool blurImg) {
    using Acc = ConvolveAccumulator<T>;
    const ql::dim4 dims = image.dims();
    const std::vector<vision::OrbLevel> plan =
        vision::orbPyramid(dims[0], dims[1], maxFeat, sclFctr, levels, vision::kOrbPatch);
    if (plan.empty()) return 0;
    const unsigned edge = vision::orbEdge(vision::kOrbPatch);

    Array<Acc> taps = emptyArray<Acc>(ql::dim4());
    if (blurImg) {
        const std::vector<Acc> host =
            gaussianTaps<Acc>(vision::kOrbBlurTaps, vision::kOrbBlurSigma);
        taps = arrayFromHostData<Acc>(ql::dim4(vision::kOrbBlurTaps, 1, 1, 1), host.data());
    }

    // The most features the levels can keep: no level keeps more than its
    // budget, nor more corners than the corner search reports on it.
    unsigned capacity = 0;
    for (const vision::OrbLevel &lv : plan) {
        const unsigned corners = vision::fastBudget(lv.d0, lv.d1, vision::kOrbFeatureRatio);
        capacity += lv.budget < corners ? lv.budget : corners;
    }
    if (capacity == 0) return 0;
    const ql::dim4 list(capacity, 1, 1, 1);
    OrbResults out{emptyArray<float>(list), emptyArray<float>(list),
                   emptyArray<float>(list), emptyArray<float>(list),
                   emptyArray<float>(list), emptyArray<unsigned>(ql::dim4(8, capacity, 1, 1))};
    unsigned total = 0;
    Array<T> level = densely(image);
    for (size_t k = 0; k < plan.size(); ++k) {
        const vision::OrbLevel &lv = plan[k];
        // Each level is resampled from the one above it, at the size taken
        // from the input's.
        if (k > 0) level = resize<T>(level, lv.d0, lv.d1, QL_INTERP_BILINEAR);
        if (lv.budget == 0) continue;
        // Every corner of the level, in no fixed order (a level too small
        // for the corner search's border has none): the ranking below
        // orders them by their response alone.
        const unsigned cap = vision::fastBudget(lv.d0, lv.d1, vision::kOrbFeatureRatio);
        Array<float> cx = emptyArray<float>(ql::dim4()), cy = cx, cscore = cx;
        const unsigned found =
            fastUnranked<T>(cx, cy, cscore, level, fastThr, vision::kOrbArcLength, true, cap, edge);
        if (found == 0) continue;

        Array<float> response = emptyArray<float>(ql::dim4(found, 1, 1, 1));
        kernel::orbHarris<T>(response, cx, cy, found, level, vision::kOrbHarrisBlock,
                             vision::kOrbHarrisK, vision::kOrbPatch);

        unsigned n = std::min(std::min(found, cap), lv.budget);
        if (n > capacity - total) n = capacity - total;
        if (n == 0) continue;
        // The level's features go straight into the results at its offset,
        // strongest first, equal responses by position.
        Array<float> fx = span(out.x, total, n), fy = span(out.y, total, n);
        Array<float> fscore = span(out.score, total, n);
        Array<float> fangle = span(out.orientation, total, n), fsize = span(out.size, total, n);
        Array<unsigned> fdesc = span(out.desc, total, n, 8);
        corners::rankInto(fscore, fx, fy, response, cx, cy, found, n, unsigned(lv.d0));
        // The orientation reads the level as resampled, the descriptor the
        // smoothed level when asked for.
        const Array<T> described = blurImg ? convolve2<T, Acc>(level, taps, taps, false) : level;
        if (!kernel::orbAngleDescribe<T>(fangle, fdesc, fx, fy, fsize, n, level, described,
                                         lv.scale, vision::kOrbPatch)) {
            kernel::orbAngle<T>(fangle, fx, fy, n, level, vision::kOrbPatch);
            kernel::orbDescribe<T>(fdesc, fx, fy, fangle, fsize, n, described, lv.scale,
                                   vision::kOrbPatch);
        }
        total += n;
    }
    if (total == 0) return 0;

    x = kept(out.x, total, capacity);
    y = kept(out.y, total, capacity);
    score = kept(out.score, total, capacity);
    orientation = kept(out.orientation, total, capacity);
    size = kept(out.size, total, capacity);
    desc = kept(out.desc, total, capacity, 8);
    return total;
}

QL_INSTANCES(orb, QL_ORB_TYPES)

}  // namespace QL_BACKEND
