// The sum of squared deviations from the mean along a dimension, as the
// statistics of the CUDA backend form it: one pass over the input
// (kernel::squaredDeviationSums, Welford's update and Chan's merge), where
// the composed form of statistics_parts.hpp reads it three times and writes
// and reads the deviations once. Also whether the device takes the means'
// overflowing lines again (rescuesMeansOnDevice), and whether its sums write
// the means themselves (meansInTheSum).
#pragma once

#include <array/statistics_parts.hpp>

#include <plans/reduce_geometry.hpp>

namespace cuda {
namespace stats {

// in has at least one position along dim and at least one line; the pass
// takes fewer than 2^31 elements, as the reductions do.
template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsAlong(const Array<Ti> &in, int dim) {
    common::checkReduceSize(in.dims().get());
    return squaredDeviationsInOnePass(in, dim);
}

// The same sums, each divided by count (the variances).
template <typename Ti>
Array<Real<Work<Ti>>> dividedDeviationsAlong(const Array<Ti> &in, int dim, double count) {
    return dividedBy(squaredDeviationsAlong(in, dim), count);
}

// Whether the means along a dimension take their overflowing lines again on
// the device (kernel::rescuedMeans): always, every device has double.
constexpr bool rescuesMeansOnDevice() { return true; }

// The CUDA reductions write sums only: the means take their own pass
// (kernel::rescuedMeans).
template <typename T>
constexpr bool meansInTheSum(Array<T> &, Array<T> &, int) {
    return false;
}

}  // namespace stats
}  // namespace cuda
