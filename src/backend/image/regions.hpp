// Connected-component labelling, both backends: the operation (entries/image/
// regions.cpp) and the step each backend defines (cuda/kernel/image/
// regions.cu, opencl/kernel/image/regions.cpp).
#pragma once

#include <contract.hpp>

#include <ql/image.h>

#include <cstdint>

// clang-format off
#define QL_REGIONS_TYPES(X) X(f32) X(f64) X(s32) X(u32) X(s16) X(u16)
// clang-format on

namespace QL_BACKEND {

// The most pixels one slice may hold for labels of type T: every label from
// 1 to the pixel count, and the largest label + 1, must be exact in T and in
// a 32-bit signed integer (one below the range of each: 32766 for s16, 65534
// for u16, 2^24 - 1 for f32, 2^31 - 2 for s32, u32 and f64).
template <typename T>
constexpr std::int64_t largestLabelledSlice() {
    if (sizeof(T) == 2) return std::is_signed<T>::value ? 32766 : 65534;
    if (std::is_same<T, float>::value) return (std::int64_t(1) << 24) - 1;
    return 2147483646;
}

// The labels of every d0 x d1 slice of in (b8, at most three dimensions):
// background 0, and the regions of a slice numbered 1, 2, ... in the order
// of their first pixel in memory order (8-connectivity joins the diagonal
// neighbours as well). A slice above largestLabelledSlice<T>() is refused.
template <typename T>
Array<T> regions(const Array<char> &in, const ql_connectivity connectivity);

namespace kernel {

// Labels every slice of in (dense) into out (dense, in's dims) in the
// union-find passes of image/regions_rules.h: runs of rows, strips of rows
// joined pairwise, and the roots numbered in memory order.
template <typename T>
void regions(OutParam<T> out, InParam<char> in, const bool fullConn);

}  // namespace kernel

}  // namespace QL_BACKEND
