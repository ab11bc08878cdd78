// The sum of squared deviations from the mean along a dimension, as the
// statistics of the CUDA backend form it: the composed form of
// statistics_parts.hpp.
#pragma once

#include <statistics_parts.hpp>

namespace cuda {
namespace stats {

template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsAlong(const Array<Ti> &in, int dim) {
    return squaredDeviationsComposed(in, dim);
}

}  // namespace stats
}  // namespace cuda
