// Launchers of the two copy kernels of the CUDA backend: memcopy packs a
// strided 4-D view into a buffer that is dense along dimension 0; copy
// converts, scales, crops and pads a strided input into a strided output.
// Both launch on the active device's stream and do not wait, except in
// synchronous mode; an array without elements launches nothing.
#pragma once

#include <Param.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

// out: destination (offset applied), ostrides its four strides (stride 0 is
// taken as 1); in, idims, istrides: the source; ndims the source's number of
// dimensions (1 gives blocks of 256 x 1 threads).
template <typename T>
void memcopy(T *out, const dim_t *ostrides, const T *in, const dim_t *idims, const dim_t *istrides,
             unsigned ndims);

// Output element (i0, i1, i2, i3) receives the input element scaled by factor
// and converted to outType where every ik lies below both arrays' extents,
// and default_value elsewhere. ndims only shapes the grid.
template <typename inType, typename outType>
void copy(Param<outType> dst, CParam<inType> src, int ndims, outType default_value, double factor);

}  // namespace kernel
}  // namespace cuda
