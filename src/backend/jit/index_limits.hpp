// The fused kernels of both backends index elements in 32-bit signed
// arithmetic: the thread's position in the grid, the extents and strides
// they are handed, and every element offset they form. These tell whether
// an array and a launch stay inside that range, so that an evaluation that
// would not is refused before anything is compiled or launched.
#pragma once

#include <jit/graph.hpp>

#include <ql/defines.h>

namespace common {
namespace jit {

constexpr dim_t kMaxIndex32 = 2147483647;

// Whether every element of a view (its extents, strides and the offset of
// its first element) is reached with 32-bit offsets: extents below 2^31, the
// strides the kernel steps along below 2^31 and the farthest element at most
// 2^31 - 1 elements away. A dimension of one element (or none) is never
// stepped along: its only index is 0, so the kernel multiplies its stride by
// 0 whatever the stride is (a strided array may give any stride there).
inline bool viewFitsIndex32(const dim_t dims[4], const dim_t strides[4], dim_t offset) {
    if (offset < 0 || offset > kMaxIndex32) return false;
    dim_t farthest = offset;
    for (int k = 0; k < 4; ++k) {
        if (dims[k] < 0 || dims[k] > kMaxIndex32) return false;
        if (dims[k] <= 1) continue;
        const dim_t stride = strides[k] < 0 ? -strides[k] : strides[k];
        if (stride > kMaxIndex32) return false;
        const dim_t reach = (dims[k] - 1) * stride;  // below 2^62
        if (reach > kMaxIndex32 - farthest) return false;
        farthest += reach;
    }
    return true;
}

// Whether a grid of that many threads numbers them all with 32-bit signed
// values (threads past the elements included: they must not wrap negative
// and pass the kernel's bounds check).
inline bool threadsFitIndex32(dim_t threads) { return threads <= kMaxIndex32 + 1; }

// Whether every leaf under root is read with 32-bit offsets. NodeT provides
// `bool leafFitsIndex32() const` (true for nodes without a buffer).
template <typename NodeT>
bool leavesFitIndex32(const NodeT *root) {
    bool fits = true;
    visitPostOrder(const_cast<NodeT *>(root),
                   [&](NodeT *node) { fits = fits && node->leafFitsIndex32(); });
    return fits;
}

// Whether a view's strides are the dense ones of its extents (1, d0,
// d0 * d1, d0 * d1 * d2), as the linear shape of the fused kernels walks
// its output.
inline bool denseStrides(const dim_t dims[4], const dim_t strides[4]) {
    dim_t stride = 1;
    for (int d = 0; d < 4; d++) {
        if (strides[d] != stride) return false;
        stride *= dims[d];
    }
    return true;
}

}  // namespace jit
}  // namespace common
