// The element types the histogram counts (complex values have no bins).
#pragma once

// clang-format off
#define QL_HISTOGRAM_TYPES(X) X(b8) X(u8) X(s16) X(u16) X(s32) X(u32) X(f32) X(f64) X(s64) X(u64)
// Those whose values histogram equalisation maps: all but b8.
#define QL_HIST_EQUAL_TYPES(X) X(u8) X(s16) X(u16) X(s32) X(u32) X(f32) X(f64) X(s64) X(u64)
// clang-format on
