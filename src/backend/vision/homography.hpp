// Homography estimation, both backends: the operation (entries/vision/
// homography.cpp) and the kernels each backend defines (cuda/kernel/vision/
// homography.cu, opencl/kernel/vision/homography.cpp with homography.cl).
#pragma once

#include <contract.hpp>

#include <ql/vision.h>

#include <vector>

// clang-format off
#define QL_HOMOGRAPHY_TYPES(X) X(f32) X(f64)
// clang-format on

namespace QL_BACKEND {

// Candidates per block of the kernels that choose the best candidates,
// points per block of the LMedS inlier count.
constexpr unsigned kHomographyBlock = 256;

// The RANSAC winner from one (best count, candidate) pair per block: the
// largest count, equal counts going to the lowest block. Within a block the
// kernel's tree has already decided: at each of its steps (strides 128 to 1)
// a slot takes its partner's pair only for a strictly larger count, so equal
// counts go to the candidate the pairing favours, not always the lowest one.
struct HomographyWinner {
    unsigned candidate;
    unsigned count;
};
HomographyWinner ransacWinner(const std::vector<unsigned> &counts,
                              const std::vector<unsigned> &candidates);

// The 3 x 3 transform (elements h0..h8 in storage order) that maps the first
// n source points onto their destinations (n = the length of x_src; all four
// arrays hold at least n >= 4 points), estimated from iterations random
// samples of four pairs by RANSAC or LMedS (both score every sample); H is
// replaced by it and its inlier count returned.
template <typename T>
int homography(Array<T> &H, const Array<float> &x_src, const Array<float> &y_src,
               const Array<float> &x_dst, const Array<float> &y_dst, const ql_homography_type htype,
               const float inlier_thr, const unsigned iterations);

namespace kernel {

// Column i of H (9 x iterations) receives the transform through the four
// pairs that column i of rnd picks (each pick a uniform value u in [0, 1],
// the pair min(floor(u n), n - 1)), fitted on normalised coordinates by a
// one-sided Jacobi decomposition.
template <typename T>
void buildHomographies(OutParam<T> H, InParam<float> xs, InParam<float> ys, InParam<float> xd,
                       InParam<float> yd, InParam<float> rnd, const unsigned iterations,
                       const unsigned nsamples);

// RANSAC: counts[i] receives the number of pairs whose squared transfer
// error under candidate i (column i of H) is below thr * thr.
template <typename T>
void inlierCounts(OutParam<unsigned> counts, InParam<T> H, InParam<float> xs, InParam<float> ys,
                  InParam<float> xd, InParam<float> yd, const unsigned iterations,
                  const unsigned nsamples, const float thr);

// RANSAC's estimate: buildHomographies, inlierCounts over all the
// candidates and ransacBest's choice, in as few launches as the backend's
// forms allow (one where a form counts the candidates it has just fitted
// and its last work-item chooses). H and counts keep every candidate's
// transform and count. rnd holds the candidates' draws; with draw it is a
// new dense 4 x iterations array that first receives them from the
// library's generator, as kernel::randu<float> fills it and advancing the
// generator alike (a form may draw them in the launch that fits).
template <typename T>
void ransacEstimate(OutParam<T> best, OutParam<unsigned> inliers, OutParam<T> H,
                    OutParam<unsigned> counts, InParam<float> xs, InParam<float> ys,
                    InParam<float> xd, InParam<float> yd, OutParam<float> rnd, const bool draw,
                    const unsigned iterations, const unsigned nsamples, const float thr);

// RANSAC: per block of kHomographyBlock candidates, the largest of their
// counts (most) and its candidate (candidates).
void mostInliers(OutParam<unsigned> most, OutParam<unsigned> candidates, InParam<unsigned> counts,
                 const unsigned iterations);

// LMedS: column i of err (nsamples x iterations) receives the transfer
// error of every pair under candidate i, reordered so that its elements
// nsamples / 2 and, for an even count, nsamples / 2 - 1 hold what an
// ascending sort (a NaN after every number) would put there.
template <typename T>
void transferErrors(OutParam<float> err, InParam<T> H, InParam<float> xs, InParam<float> ys,
                    InParam<float> xd, InParam<float> yd, const unsigned iterations,
                    const unsigned nsamples);

// LMedS: per block of candidates, the least median of the columns of err
// (their middle elements, as transferErrors places them) and its candidate
// (a NaN median, from a degenerate sample, wins only when every median is
// NaN).
void leastMedian(OutParam<float> median, OutParam<unsigned> candidates, InParam<float> err,
                 const unsigned iterations);

// LMedS: per block of points, the pairs the transform best (nine elements)
// maps within 2.5 sigma, sigma = max(1.4826 (1 + 5 / (n - 4)) minMedian,
// 1e-6).
template <typename T>
void lmedsInliers(OutParam<unsigned> counts, InParam<T> best, InParam<float> xs, InParam<float> ys,
                  InParam<float> xd, InParam<float> yd, const float minMedian,
                  const unsigned nsamples);

// RANSAC, the whole choice on the device: the candidate of most inliers
// (counts[i] for column i of H), chosen as mostInliers's tree chooses within
// each block of kHomographyBlock candidates and ransacWinner across the
// blocks; its column is written to best (nine elements) and its count to
// inliers[0], so that the host reads one value.
template <typename T>
void ransacBest(OutParam<T> best, OutParam<unsigned> inliers, InParam<T> H,
                InParam<unsigned> counts, const unsigned iterations);

// LMedS, the choice and the count on the device: of the least medians per
// block that leastMedian left in medians and candidates for the runs of run
// candidates of H (each run's blocks from its first candidate, its slots
// after the earlier runs'), the earliest of the least in the order of the
// medians (a NaN after every number); its column is written to best and the
// count of the pairs it maps within lmedsInliers's bound of that median to
// inliers[0].
template <typename T>
void lmedsBest(OutParam<T> best, OutParam<unsigned> inliers, InParam<T> H, InParam<float> medians,
               InParam<unsigned> candidates, InParam<float> xs, InParam<float> ys,
               InParam<float> xd, InParam<float> yd, const unsigned iterations, const unsigned run,
               const unsigned nsamples);

}  // namespace kernel

}  // namespace QL_BACKEND
