// The window arithmetic of ql_wrap and ql_unwrap in checked 64-bit
// integers: a caller may pass window sizes and paddings as large as dim_t
// holds, and an empty image may have extents as large, so every step that
// could pass 64 bits is refused rather than wrapped.
#pragma once

#include <ql/defines.h>

namespace wincount {

// extent + pad, held at the largest dim_t where the sum passes it.
inline dim_t paddedReach(dim_t extent, dim_t pad) {
    dim_t reach = 0;
    if (__builtin_add_overflow(extent, pad, &reach)) return INT64_MAX;
    return reach;
}

// The windows of size window at stride along an extent padded by pad on
// both sides, (extent + 2 pad - window) / stride + 1 for a stride above 0;
// false where a step cannot be counted.
inline bool windowsAlong(dim_t extent, dim_t window, dim_t stride, dim_t pad, dim_t &count) {
    dim_t twice = 0, padded = 0, span = 0;
    if (__builtin_mul_overflow(pad, dim_t(2), &twice) ||
        __builtin_add_overflow(extent, twice, &padded) ||
        __builtin_sub_overflow(padded, window, &span))
        return false;
    return !__builtin_add_overflow(span / stride, dim_t(1), &count);
}

inline bool product(dim_t a, dim_t b, dim_t &p) { return !__builtin_mul_overflow(a, b, &p); }

}  // namespace wincount
