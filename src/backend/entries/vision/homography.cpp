// Homography estimation, written once for both backends: candidates from
// random samples of four pairs, all fitted in one launch and scored by
// RANSAC or LMedS on the device, where the winner is chosen and copied too;
// only its inlier count comes to the host, in one read.
#include <vision/homography.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <array/random.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <cmath>

namespace QL_BACKEND {

HomographyWinner ransacWinner(const std::vector<unsigned> &counts,
                              const std::vector<unsigned> &candidates) {
    HomographyWinner w{candidates.empty() ? 0u : candidates[0], counts.empty() ? 0u : counts[0]};
    for (size_t b = 1; b < counts.size(); ++b)
        if (counts[b] > w.count) w = HomographyWinner{candidates[b], counts[b]};
    return w;
}

namespace {

template <typename T>
std::vector<T> toHost(const Array<T> &a) {
    std::vector<T> v(static_cast<size_t>(a.elements()));
    if (!v.empty()) copyData(v.data(), a);
    return v;
}

unsigned blocksOf(unsigned n) { return (n + kHomographyBlock - 1) / kHomographyBlock; }

// The kernels read the points as runs from each array's first element.
Array<float> dense(const Array<float> &in) { return in.isLinear() ? in : copyArray<float>(in); }

// LMedS scores the candidates in runs whose transfer errors hold at most
// this many elements (1 MB), so that many samples of many pairs fit in
// device memory. The runs also set the blocks of the least-median trees
// (each run's candidates from its first), and so which of equal medians
// wins.
constexpr size_t kLmedsRunElements = size_t(1) << 18;

// The LMedS estimate: the candidate of least median transfer error over all
// pairs, among the first count columns of candidates, written to H, and its
// inlier count. Each run's blocks leave their least median and its
// candidate in slots of their own; one launch then takes the runs and
// blocks in candidate order (only a strictly earlier median replaces the
// one held, so equal medians go to the earliest block), copies the winner
// and counts its inliers, and the host reads that count alone.
template <typename T>
unsigned leastMedianOf(Array<T> &H, const Array<T> &candidates, const InParam<float> &xs,
                       const InParam<float> &ys, const InParam<float> &xd, const InParam<float> &yd,
                       const unsigned count, const unsigned nsamples) {
    const unsigned run = static_cast<unsigned>(
        std::min<size_t>(count, std::max<size_t>(1, kLmedsRunElements / nsamples)));
    unsigned slots = 0;
    for (unsigned first = 0; first < count; first += run)
        slots += blocksOf(std::min(run, count - first));
    Array<float> medians = emptyArray<float>(ql::dim4(slots, 1, 1, 1));
    Array<unsigned> picks = emptyArray<unsigned>(ql::dim4(slots, 1, 1, 1));
    unsigned at = 0;  // the first slot of the run
    for (unsigned first = 0; first < count; first += run) {
        const unsigned n = std::min(run, count - first);
        const Array<T> part = subArray<T>(
            candidates, {ql_seq{0, 8, 1}, ql_seq{double(first), double(first + n - 1), 1}});
        Array<float> err = emptyArray<float>(ql::dim4(nsamples, n, 1, 1));
        kernel::transferErrors<T>(err, part, xs, ys, xd, yd, n, nsamples);
        const unsigned blocks = blocksOf(n);
        const ql_seq mine{double(at), double(at + blocks - 1), 1};
        Array<float> median = subArray<float>(medians, {mine}, false);
        Array<unsigned> best = subArray<unsigned>(picks, {mine}, false);
        kernel::leastMedian(median, best, err, n);
        at += blocks;
    }
    Array<unsigned> inliers = emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
    kernel::lmedsBest<T>(H, inliers, candidates, medians, picks, xs, ys, xd, yd, count, run,
                         nsamples);
    return toHost(inliers)[0];
}

}  // namespace

template <typename T>
int homography(Array<T> &H, const Array<float> &x_src, const Array<float> &y_src,
               const Array<float> &x_dst, const Array<float> &y_dst, const ql_homography_type htype,
               const float inlier_thr, const unsigned iterations) {
    const unsigned nsamples = static_cast<unsigned>(x_src.dims()[0]);
    Array<T> candidates = emptyArray<T>(ql::dim4(9, iterations, 1, 1));
    const Array<float> xsArr = dense(x_src), ysArr = dense(y_src);
    const Array<float> xdArr = dense(x_dst), ydArr = dense(y_dst);
    const InParam<float> xs = xsArr, ys = ysArr, xd = xdArr, yd = ydArr;
    // The winner is chosen and copied on the device: the transform never
    // goes through the host, and only its inlier count comes back.
    H = emptyArray<T>(ql::dim4(3, 3, 1, 1));
    unsigned inliers = 0;
    if (htype == QL_HOMOGRAPHY_LMEDS) {
        const Array<float> rnd = randu<float>(ql::dim4(4, iterations, 1, 1));
        const InParam<float> picks = rnd;
        kernel::buildHomographies<T>(candidates, xs, ys, xd, yd, picks, iterations, nsamples);
        inliers = leastMedianOf(H, candidates, xs, ys, xd, yd, iterations, nsamples);
    } else {
        Array<unsigned> counts = emptyArray<unsigned>(ql::dim4(iterations, 1, 1, 1));
        Array<unsigned> most = emptyArray<unsigned>(ql::dim4(1, 1, 1, 1));
        // The draws come from the generator, in the launch that fits where
        // the backend's form can.
        Array<float> rnd = emptyArray<float>(ql::dim4(4, iterations, 1, 1));
        kernel::ransacEstimate<T>(H, most, candidates, counts, xs, ys, xd, yd, rnd, true,
                                  iterations, nsamples, inlier_thr);
        inliers = toHost(most)[0];
    }
    return static_cast<int>(inliers);
}

QL_INSTANCES(homography, QL_HOMOGRAPHY_TYPES)

}  // namespace QL_BACKEND
