// What the OpenCL library's frequency-domain convolution lets tests change:
// the packed length from which a single row takes the four-step road, so
// that small rows reach it too.
#pragma once

#include <ql/defines.h>

namespace opencl {
namespace kernel {

// Sets the packed length (a power of two, at least 2) from which a single
// row takes the four-step road, 2^16 unless a test changed it; returns the
// length before.
dim_t setFourStepPointsForTesting(dim_t points);

}  // namespace kernel
}  // namespace opencl
