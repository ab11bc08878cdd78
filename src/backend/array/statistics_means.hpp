// The means along a dimension of the floating and complex types, from their
// sums, with the lines whose sums overflow taken again on the device: the
// launcher each backend defines (cuda/kernel/array/statistics_means.cu,
// opencl/kernel/array/statistics_means.cpp), which the statistics entries call
// (entries/array/statistics.cpp), so that a mean needs no look at its sums
// on the host.
#pragma once

#include <contract.hpp>

// clang-format off
#define QL_MEAN_RESCUE_TYPES(X) X(f32) X(c32) X(f64) X(c64)
// clang-format on

namespace QL_BACKEND {
namespace kernel {

// Writes into out (sums' extents, dense) the mean of each line of in along
// dim, whose count is n (in's extent along dim) and whose sum in T is the
// element of sums (dense too, as a reduction writes them) at the line's
// place. Only a line taken again reads in. A line whose sum is finite gets
// sum / n: for a real T the quotient by n in T; for a complex T the
// quotient the complex division by (n, 0) gives, c = n 2^-k in [1, 2) and
// each part x as (x c) / (c c) 2^-k, with a part whose product x c
// overflows taken as x / n. A line whose sum has an infinite or NaN part is
// taken again part by part in double, each element (for f64 times 2^-64,
// so that no sum of fewer than 2^64 of them overflows) added in a
// compensated sum and its infinities counted apart: the part's mean is
// that sum over n (scaled back), rounded to the part's type; +inf with no
// -inf or NaN in the part gives +inf, -inf likewise, and both or a NaN
// give NaN.
template <typename T>
void rescuedMeans(OutParam<T> out, InParam<T> sums, InParam<T> in, int dim);

}  // namespace kernel
}  // namespace QL_BACKEND
