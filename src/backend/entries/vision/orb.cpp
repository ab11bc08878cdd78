// The oriented binary feature detector, written once for both backends: the
// pyramid of vision::orbPyramid, the corner search on every level, the
// ranking of each level's corners by their corner response, the budget cut,
// the orientation, the optional smoothing, the descriptors, and the levels
// gathered in order.
#include <vision/corners.hpp>
#include <vision/orb.hpp>
#include <vision/orb_plan.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <image/transform.hpp>
#include <array/join.hpp>
#include <signal/convolve.hpp>
#include <array/sort.hpp>
#include <tables/type_table.hpp>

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

// The first n elements of a (dense, one-dimensional) array, as an array of
// their own; the array itself when it holds exactly n.
template <typename E>
Array<E> leading(const Array<E> &buffer, unsigned n) {
    if (buffer.elements() == dim_t(n)) return buffer;
    return copyArray<E>(Array<E>(buffer, ql::dim4(n, 1, 1, 1), 0, ql::dim4(1, n, n, n)));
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

// What one level keeps.
struct LevelFeatures {
    Array<float> x, y, score, orientation, size;
    Array<unsigned> desc;
};

template <typename E>
Array<E> gathered(const std::vector<Array<E>> &parts, int dim) {
    if (parts.size() == 1) return parts.front();
    return join<E>(dim, parts);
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

    std::vector<LevelFeatures> kept;
    unsigned total = 0;
    Array<T> level = densely(image);
    for (size_t k = 0; k < plan.size(); ++k) {
        const vision::OrbLevel &lv = plan[k];
        // Each level is resampled from the one above it, at the size taken
        // from the input's.
        if (k > 0) level = resize<T>(level, lv.d0, lv.d1, QL_INTERP_BILINEAR);
        if (lv.budget == 0) continue;
        Array<float> cx = emptyArray<float>(ql::dim4()), cy = cx, cscore = cx;
        // A level too small for the corner search's border finds nothing.
        unsigned found = fast<T>(cx, cy, cscore, level, fastThr, vision::kOrbArcLength, true,
                                 vision::kOrbFeatureRatio, edge);
        // Never more corners than the coordinate arrays hold.
        if (dim_t(found) > cx.elements()) found = unsigned(cx.elements());
        if (found == 0) continue;

        Array<float> response = emptyArray<float>(ql::dim4(found, 1, 1, 1));
        kernel::orbHarris<T>(response, cx, cy, found, level, vision::kOrbHarrisBlock,
                             vision::kOrbHarrisK, vision::kOrbPatch);
        // Strongest first; the sort is stable, so equal responses keep the
        // order in which the corners were found.
        Array<float> ranked = emptyArray<float>(ql::dim4());
        Array<unsigned> order = emptyArray<unsigned>(ql::dim4());
        sort_index<float, false>(ranked, order, response, 0);

        const unsigned n = found < lv.budget ? found : lv.budget;
        LevelFeatures f{emptyArray<float>(ql::dim4(n, 1, 1, 1)),
                        emptyArray<float>(ql::dim4(n, 1, 1, 1)),
                        leading(ranked, n),
                        emptyArray<float>(ql::dim4(n, 1, 1, 1)),
                        emptyArray<float>(ql::dim4(n, 1, 1, 1)),
                        emptyArray<unsigned>(ql::dim4(8, n, 1, 1))};
        kernel::orbGather(f.x, f.y, cx, cy, order, n);
        // The orientation reads the level as resampled, the descriptor the
        // smoothed level when asked for.
        kernel::orbAngle<T>(f.orientation, f.x, f.y, n, level, vision::kOrbPatch);
        const Array<T> described = blurImg ? convolve2<T, Acc>(level, taps, taps, false) : level;
        kernel::orbDescribe<T>(f.desc, f.x, f.y, f.orientation, f.size, n, described, lv.scale,
                               vision::kOrbPatch);
        kept.push_back(f);
        total += n;
    }
    if (total == 0) return 0;

    std::vector<Array<float>> xs, ys, scores, angles, sizes;
    std::vector<Array<unsigned>> descs;
    for (const LevelFeatures &f : kept) {
        xs.push_back(f.x);
        ys.push_back(f.y);
        scores.push_back(f.score);
        angles.push_back(f.orientation);
        sizes.push_back(f.size);
        descs.push_back(f.desc);
    }
    x = gathered(xs, 0);
    y = gathered(ys, 0);
    score = gathered(scores, 0);
    orientation = gathered(angles, 0);
    size = gathered(sizes, 0);
    desc = gathered(descs, 1);
    return total;
}

QL_INSTANCES(orb, QL_ORB_TYPES)

}  // namespace QL_BACKEND
