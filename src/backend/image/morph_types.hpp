// The element types of the morphology (dilation and erosion in two and three
// dimensions) and of the median, minimum and maximum filters built on the
// same windows.
#pragma once

// clang-format off
#define QL_MORPH_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s16) X(u16)
// clang-format on
