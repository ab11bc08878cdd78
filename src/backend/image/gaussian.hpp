// Gaussian filters and the difference of two Gaussian smoothings, both
// backends (entries/image/gaussian.cpp), composed of host arithmetic, the
// spatial convolution and an element-wise difference.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// The rows x cols Gaussian filter (rows, cols > 0) with spreads sigmaR and
// sigmaC, its values summing to 1, in single precision. Position k of n lies
// (k - (n - 1) / 2) / sigma from the centre; a spread that is not above 0
// (NaN included) selects 0.25 n. The device array is made first, so a size
// the device cannot hold fails before any host work.
Array<float> gaussianKernel(int rows, int cols, double sigmaR, double sigmaC);

// The smoothing of in by the square Gaussian filter of extent 2 radius1 + 1
// less that of extent 2 radius2 + 1 (default spreads), each slice of a
// three-dimensional in on its own, in accT (f32 or f64). Radii whose filters
// the spatial convolution does not take are refused before any filter is
// built.
template <typename accT>
Array<accT> dog(const Array<accT> &in, int radius1, int radius2);

}  // namespace QL_BACKEND
