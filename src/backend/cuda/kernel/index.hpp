// Launchers of the general gather and assignment kernels, which walk each
// dimension by a sequence or by a dense run of 32-bit index values.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

// Per dimension: a sequence (start offs, step) or an index array (the first
// of its values, read as signed 32-bit positions, at ptr). Positions are
// folded into the addressed array's extent by trimIndex.
struct IndexKernelParam_t {
    dim_t offs[4];
    dim_t steps[4];
    const uint *ptr[4];
    bool isSeq[4];
};
using AssignKernelParam_t = IndexKernelParam_t;

// out(g) = in(positions of g): one thread per output element, blocks of
// 32 x 8 with dimensions 2 and 3 folded into the grid. Not waited for except
// in synchronous mode; an empty output launches nothing.
template <typename T>
void index(Param<T> out, CParam<T> in, const IndexKernelParam_t &p);

// out(positions of g) = in(g): one thread per element of in, in the same
// geometry; out is addressed through its own offset and strides.
template <typename T>
void assign(Param<T> out, CParam<T> in, const AssignKernelParam_t &p);

}  // namespace kernel
}  // namespace cuda
