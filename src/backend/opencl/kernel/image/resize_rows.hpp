// The CPU row forms of the OpenCL resize, for a step of the caller's: the
// launcher divides the extents into the steps and, on a CPU device, calls
// this; a test gives steps that the extents alone give only past 2^24
// pixels a row (a step of exactly 2 along a row of an odd length).
#pragma once

#include <Param.hpp>

#include <ql/defines.h>

namespace opencl {

namespace kernel {

// Every plane of in resized into out (its final extents) by the row forms at
// the steps xf and yf (input positions per output pixel along dimensions 0
// and 1): resize_half_rows at a step of exactly 2 along single-precision
// bilinear rows of at most 2^24 output pixels, resize_rows otherwise.
// Instantiated for float.
template <typename T>
void resizeRows(Param out, const Param in, const ql_interp_type method, const float xf,
                const float yf);

}  // namespace kernel
}  // namespace opencl
