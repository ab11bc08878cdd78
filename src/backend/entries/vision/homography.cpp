// Homography estimation, written once for both backends: candidates from
// random samples of four pairs, scored by RANSAC or LMedS on the device; only
// the per-block winners and the winning transform come to the host.
#include <vision/homography.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <array/random.hpp>
#include <array/sort.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <cmath>

namespace QL_BACKEND {

unsigned lmedsCandidates() {
    const float confidence = 0.99f, inlierFraction = 0.6f;
    const float n = std::log(1.0f - confidence) / std::log(1.0f - std::pow(inlierFraction, 4.0f));
    return static_cast<unsigned>(n);
}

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

}  // namespace

template <typename T>
int homography(Array<T> &H, const Array<float> &x_src, const Array<float> &y_src,
               const Array<float> &x_dst, const Array<float> &y_dst, const ql_homography_type htype,
               const float inlier_thr, const unsigned iterations) {
    const unsigned nsamples = static_cast<unsigned>(x_src.dims()[0]);
    const bool lmeds = htype == QL_HOMOGRAPHY_LMEDS;
    const unsigned count = lmeds ? std::min(iterations, lmedsCandidates()) : iterations;
    const Array<float> rnd = randu<float>(ql::dim4(4, count, 1, 1));
    Array<T> candidates = emptyArray<T>(ql::dim4(9, count, 1, 1));
    const Array<float> xsArr = dense(x_src), ysArr = dense(y_src);
    const Array<float> xdArr = dense(x_dst), ydArr = dense(y_dst);
    const InParam<float> xs = xsArr, ys = ysArr, xd = xdArr, yd = ydArr;
    const InParam<float> picks = rnd;
    kernel::buildHomographies<T>(candidates, xs, ys, xd, yd, picks, count, nsamples);
    const InParam<T> all = candidates;
    const unsigned blocks = blocksOf(count);
    unsigned winner = 0, inliers = 0;
    if (!lmeds) {
        Array<unsigned> counts = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
        Array<unsigned> best = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
        kernel::ransacScores<T>(counts, best, all, xs, ys, xd, yd, count, nsamples, inlier_thr);
        const HomographyWinner w = ransacWinner(toHost(counts), toHost(best));
        winner = w.candidate;
        inliers = w.count;
    }
    std::vector<T> h(9);
    const auto takeWinner = [&] {
        const Array<T> column =
            subArray<T>(candidates, {ql_seq{0, 8, 1}, ql_seq{double(winner), double(winner), 1}});
        copyData(h.data(), column);
    };
    if (lmeds) {
        Array<float> err = emptyArray<float>(ql::dim4(nsamples, count, 1, 1));
        kernel::transferErrors<T>(err, all, xs, ys, xd, yd, count, nsamples);
        const Array<float> sorted = sort<float, true>(err, 0);
        Array<float> median = emptyArray<float>(ql::dim4(blocks, 1, 1, 1));
        Array<unsigned> best = emptyArray<unsigned>(ql::dim4(blocks, 1, 1, 1));
        kernel::leastMedian(median, best, sorted, count);
        // LMedS runs at most lmedsCandidates() < kHomographyBlock candidates:
        // one block, whose pair is the overall winner.
        const float minMedian = toHost(median)[0];
        winner = toHost(best)[0];
        takeWinner();
        const Array<T> chosen = arrayFromHostData<T>(ql::dim4(9, 1, 1, 1), h.data());
        Array<unsigned> counts = emptyArray<unsigned>(ql::dim4(blocksOf(nsamples), 1, 1, 1));
        kernel::lmedsInliers<T>(counts, chosen, xs, ys, xd, yd, minMedian, nsamples);
        for (unsigned c : toHost(counts)) inliers += c;
    } else {
        takeWinner();
    }
    H = arrayFromHostData<T>(ql::dim4(3, 3, 1, 1), h.data());
    return static_cast<int>(inliers);
}

QL_INSTANCES(homography, QL_HOMOGRAPHY_TYPES)

}  // namespace QL_BACKEND
