// The oriented binary feature detector of both backends: the operation the
// entry point calls (entries/vision/orb.cpp, written once: the pyramid, the
// corner search per level, the ranking, the budgets, the smoothing and the
// gathering of the levels) and the four per-feature steps each backend
// defines (cuda/kernel/vision/orb.cu, opencl/kernel/vision/orb.cpp with
// orb.cl).
#pragma once

#include <contract.hpp>

// clang-format off
#define QL_ORB_TYPES(X) X(f32) X(f64)
// clang-format on

namespace QL_BACKEND {

// The features of the grey image (two dimensions, f32 or f64) over a pyramid
// of scale factor sclFctr: the count n, and when n is above 0 the five float
// arrays of n elements (x the column and y the row on the input image, the
// ranking score, the orientation in radians, the size) and the descriptors,
// (8, n) words of 256 bits per feature. Features come level by level, each
// level's by decreasing score, equal scores by position on the level (smaller
// column first, then smaller row). With n 0 the outputs are left as they
// were.
template <typename T>
unsigned orb(Array<float> &x, Array<float> &y, Array<float> &score, Array<float> &orientation,
             Array<float> &size, Array<unsigned> &desc, const Array<T> &image, const float fastThr,
             const unsigned maxFeat, const float sclFctr, const unsigned levels,
             const bool blurImg);

namespace kernel {

// The corner response of each of the n features at (x[f], y[f]) of the dense
// image: (det - k trace^2) x 1e-12 of the box sums of the central differences
// over a block x block window. A feature closer than half the patch's
// diagonal to a side scores 0.
template <typename T>
void orbHarris(OutParam<float> score, InParam<float> x, InParam<float> y, unsigned n,
               InParam<T> image, unsigned block, float k, unsigned patch);

// x and y of the f-th ranked feature: xOut[f] = xIn[order[f]], likewise y,
// for f < n.
void orbGather(OutParam<float> xOut, OutParam<float> yOut, InParam<float> xIn, InParam<float> yIn,
               InParam<unsigned> order, unsigned n);

// The rank key of each of the n corners at (x[f], y[f]) of a level of d0
// rows with response[f] (vision/orb_rules.h, ql_orb_rank_key): the level's
// corners rank by increasing key, larger responses first, NaN before every
// number, equal responses by position.
void orbKeys(OutParam<uintl> key, InParam<float> response, InParam<float> x, InParam<float> y,
             unsigned n, unsigned d0);

// The n first of the found features by increasing key (n at most found):
// the feature of rank r < n has score[r] its response, xOut[r] and yOut[r]
// its position. Each feature counts the keys below its own until n, so the
// work grows at most with the square of found (vision::kOrbRankLimit bounds
// it).
void orbRank(OutParam<float> score, OutParam<float> xOut, OutParam<float> yOut,
             InParam<float> response, InParam<uintl> key, InParam<float> xIn, InParam<float> yIn,
             unsigned found, unsigned n);

// orbRank's n first of the found features (n at most found) for any found,
// on a device where one work-item's loop beats many short launches (a CPU
// device): one launch takes the keys of ql_orb_rank_key itself, for a level
// of d0 rows, and sorts them by radix in one work-item. Returns false, having
// done nothing, on other devices, which rank by orbKeys and orbRank or a
// sort.
bool orbRankSorted(OutParam<float> score, OutParam<float> xOut, OutParam<float> yOut,
                   InParam<float> response, InParam<float> xIn, InParam<float> yIn, unsigned found,
                   unsigned n, unsigned d0);

// The orientation of each of the n features: the angle of the intensity
// centroid of the patch x patch square around it (0 when the square leaves
// the image).
template <typename T>
void orbAngle(OutParam<float> orientation, InParam<float> x, InParam<float> y, unsigned n,
              InParam<T> image, unsigned patch);

// The descriptor of each of the n features (desc zero on entry, 8 words per
// feature): bit k is set when the first point of pattern pair k, turned by
// the feature's orientation, is darker than the second. Then x and y become
// the rounded positions on the input image (times scale) and size patch x
// scale.
template <typename T>
void orbDescribe(OutParam<unsigned> desc, OutParam<float> x, OutParam<float> y,
                 InParam<float> orientation, OutParam<float> size, unsigned n, InParam<T> image,
                 float scale, unsigned patch);

// orbAngle of the n features on image, then orbDescribe of them on
// described, in one launch on a device where launches of a work-item per
// feature are cheapest fused (a CPU device): the same orientations,
// descriptors, positions and sizes. Returns false, having done nothing, on
// other devices.
template <typename T>
bool orbAngleDescribe(OutParam<float> orientation, OutParam<unsigned> desc, OutParam<float> x,
                      OutParam<float> y, OutParam<float> size, unsigned n, InParam<T> image,
                      InParam<T> described, float scale, unsigned patch);

}  // namespace kernel

}  // namespace QL_BACKEND
