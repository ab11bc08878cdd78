// The record of the general gather and assignment kernels (their launchers
// are declared in index.hpp), which walk each dimension by a sequence or by a
// dense run of 32-bit index values.
#pragma once

#include <array/index.hpp>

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

// The record of walk and the index arrays' records idx.
IndexKernelParam_t indexRecord(const common::IndexWalk &walk, const IndexParams &idx);

}  // namespace kernel
}  // namespace cuda
