// The corner detectors of both backends: the operations the entry points
// call (entries/vision/corners.cpp, written once: budgets, borders, dense
// inputs, selection and order of the results) and the steps each backend
// defines (cuda/kernel/vision/*.cu, opencl/kernel/vision/*.cpp with their
// programs).
#pragma once

#include <contract.hpp>

// clang-format off
#define QL_FAST_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s16) X(u16)
#define QL_SUSAN_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s16) X(u16)
#define QL_HARRIS_TYPES(X) X(f32) X(f64)
// clang-format on

namespace QL_BACKEND {

// Every detector returns its corners in one order, a function of the image
// alone (corners::ranked): by decreasing score, equal scores by the corner's
// pixel, smaller position along dimension 1 first, then along dimension 0;
// a budget keeps the first corners of that order.

// FAST corners of the first d0 x d1 plane of in: the count, and x (column),
// y (row) and score of each corner in three new float arrays of that many
// elements. With a count of 0 the three arrays are left as they were.
template <typename T>
unsigned fast(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
              const float thr, const unsigned arcLength, const bool nonMax,
              const float featureRatio, const unsigned edge);

// The corners fast finds before their ranking, in no fixed order, every one
// of them: the count, and when it is above 0, lists that hold them in their
// first count elements (x along dimension 1, y along dimension 0); room is
// the first search's guess of their number. For a caller that ranks the
// corners by a measure of its own.
template <typename T>
unsigned fastUnranked(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
                      const float thr, const unsigned arcLength, const bool nonMax,
                      const unsigned room, const unsigned edge);

// SUSAN corners of the image in (two dimensions), as fast, but for the axes:
// x is the position along dimension 0 and y that along dimension 1.
template <typename T>
unsigned susan(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
               const unsigned radius, const float diffThr, const float geomThr,
               const float featureRatio, const unsigned edge);

// Harris corners of the image in (two dimensions), as fast; with maxCorners
// above 0, that many of them at most.
template <typename T>
unsigned harris(Array<float> &x, Array<float> &y, Array<float> &score, const Array<T> &in,
                const unsigned maxCorners, const float minResponse, const float sigma,
                const unsigned filterLen, const float kThr);

namespace kernel {

// The segment test of every pixel of the dense plane in at [edge, d - edge)
// along both dimensions (edge at least 3), optionally the 3 x 3 suppression,
// and the compaction of the corners at [edge + 2, d - edge - 2], in no fixed
// order: returns the number found, and when it is above 0, makes x, y and
// score and stores the corners in them, all of them when they have room
// (lists made before the search have capacity elements, and then hold some
// min(found, capacity) of them; lists made after it hold all). With ranked,
// a form that can put the corners in their order (corners::ranked) in the
// search's own launch does so when its lists hold every corner, and sets
// *ranked to whether they are in that order; the others set it to false.
template <typename T>
unsigned fastCorners(Array<float> &x, Array<float> &y, Array<float> &score, InParam<T> in,
                     float thr, unsigned arcLength, bool nonMax, unsigned capacity, unsigned edge,
                     bool *ranked);

// The SUSAN responses of the dense image in at [edge, d - edge), then its
// strict local maxima at [edge + 1, d - edge - 2]: returns the number found;
// the first min(found, capacity of x) are written to x, y and score.
template <typename T>
unsigned susanCorners(OutParam<float> x, OutParam<float> y, OutParam<float> score, InParam<T> in,
                      unsigned radius, float diffThr, float geomThr, unsigned edge);

// The dimension-0 and dimension-1 derivatives of the dense image in (centred
// inside, one-sided at the sides) multiplied into ixx = d1 * d1,
// ixy = d1 * d0 and iyy = d0 * d0.
template <typename T>
void harrisProducts(OutParam<T> ixx, OutParam<T> ixy, OutParam<T> iyy, InParam<T> in);

// The response det - k * trace^2 of the smoothed products at
// [border, d - border) along both dimensions, then the strict local maxima
// of at least minResponse one pixel further in: returns the number found;
// the first min(found, capacity of x) are written to x, y and score.
template <typename T>
unsigned harrisCorners(OutParam<float> x, OutParam<float> y, OutParam<float> score, InParam<T> ixx,
                       InParam<T> ixy, InParam<T> iyy, float kThr, float minResponse,
                       unsigned border);

}  // namespace kernel

}  // namespace QL_BACKEND
