// The stride a sequence's step makes, for the view layout and the walks of
// general indexing.
#pragma once

#include <ql/defines.h>

namespace common {

// The stride a sequence's step (not 0) makes of a parent stride: their
// product truncated toward zero; the parent's stride where the step is so
// large (or not finite) that the product leaves dim_t: such a sequence
// selects at most one element, which the stride does not move past.
inline dim_t steppedStride(dim_t stride, double step) {
    const double moved = static_cast<double>(stride) * step;
    // 2^62: a product beyond it belongs to a step larger than any extent.
    constexpr double limit = 4611686018427387904.0;
    if (!(moved > -limit && moved < limit)) return stride;
    return static_cast<dim_t>(moved);
}

}  // namespace common
