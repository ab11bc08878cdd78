// The sums of squared deviations from the mean along a dimension, divided
// by a count (the variances), as the statistics of the OpenCL backend form
// them: on a CPU device one kernel reads each block of a line twice while
// it is in the cache, with the deviation formed in the read, and divides
// the sums as it writes them (kernel/array/deviations.hpp); on other devices the
// composed form of statistics_parts.hpp and a division. Also whether the
// device takes the means' overflowing lines again (rescuesMeansOnDevice),
// and the means formed in their sums' launch (meansInTheSum).
#pragma once

#include <kernel/array/deviations.hpp>
#include <kernel/array/statistics_means_line.hpp>
#include <platform.hpp>
#include <array/statistics_parts.hpp>
#include <plans/reduce_geometry.hpp>
#include <plans/unit_stride.hpp>

namespace opencl {
namespace stats {

// in has at least one position along dim and at least one line.
template <typename Ti>
Array<Real<Work<Ti>>> dividedDeviationsAlong(const Array<Ti> &in, int dim, double count) {
    if (!cpuKernelForms()) return dividedBy(squaredDeviationsComposed(in, dim), count);
    using W = Work<Ti>;
    using P = Real<W>;
    return alongInOnePass(in, dim, [dim, count](Array<P> &out, const Array<Ti> &src) {
        kernel::dividedDeviationSums<Ti, W, P>(out, src, dim, P(count));
    });
}

// Whether the means along a dimension take their overflowing lines again on
// the device (kernel::rescuedMeans), which does so in double.
inline bool rescuesMeansOnDevice() { return isDoubleSupported(-1); }

// Writes into means the means along dim of src (evaluated; a floating or
// complex T, rescuesMeansOnDevice) where the CPU forms' reduction divides
// the sums as it writes them, a line whose sum is not finite taken again
// there (kernel::meansAlong): one launch where the sum and rescuedMeans
// took two. src is left at unit stride along dimension 0, as the sums
// would read it, for the two launches where the reduction declines (false).
template <typename T>
bool meansInTheSum(Array<T> &means, Array<T> &src, int dim) {
    if (!cpuKernelForms()) return false;
    common::checkReduceSize(src.dims().get());
    src = unitStrideInput(src);
    return kernel::meansAlong<T>(means, src, dim);
}

}  // namespace stats
}  // namespace opencl
