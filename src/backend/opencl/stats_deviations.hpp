// The sum of squared deviations from the mean along a dimension, as the
// statistics of the OpenCL backend form it: on a CPU device one kernel
// reads each block of a line twice while it is in the cache, with the
// deviation formed in the read (kernel/deviations.hpp); on other devices
// the composed form of statistics_parts.hpp.
#pragma once

#include <kernel/deviations.hpp>
#include <platform.hpp>
#include <statistics_parts.hpp>

namespace opencl {
namespace stats {

// in has at least one position along dim and at least one line.
template <typename Ti>
Array<Real<Work<Ti>>> squaredDeviationsAlong(const Array<Ti> &in, int dim) {
    if (activeDeviceType() != CL_DEVICE_TYPE_CPU) return squaredDeviationsComposed(in, dim);
    return squaredDeviationsInOnePass(in, dim);
}

}  // namespace stats
}  // namespace opencl
