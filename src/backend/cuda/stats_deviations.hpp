// The sum of squared deviations from the mean along a dimension, as the
// statistics of the CUDA backend form it: one pass over the input
// (kernel::squaredDeviationSums, Welford's update and Chan's merge), where
// the composed form of statistics_parts.hpp reads it three times and writes
// and reads the deviations once.
#pragma once

#include <statistics_parts.hpp>
#include <variance_pass.hpp>

#include <plans/reduce_geometry.hpp>
#include <plans/unit_stride.hpp>

namespace cuda {
namespace stats {

// in has at least one position along dim and at least one line.
template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsAlong(const Array<Ti> &in, int dim) {
    using W = Work<Ti>;
    using P = Real<W>;
    common::checkReduceSize(in.dims().get());
    Array<P> out = emptyArray<P>(reducedDims(in.dims(), dim));
    const Array<Ti> src = unitStrideInput(in);
    kernel::squaredDeviationSums<Ti, W, P>(out, src, dim);
    return out;
}

}  // namespace stats
}  // namespace cuda
