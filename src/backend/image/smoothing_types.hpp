// The element types of the edge-preserving smoothing filters: the bilateral
// filter (integers and b8 filtered into f32, f32 and f64 in their own type)
// and the mean shift (every real type, filtered in its own type).
#pragma once

// clang-format off
#define QL_BILATERAL_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s16) X(u16)
#define QL_MEANSHIFT_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)
// clang-format on
