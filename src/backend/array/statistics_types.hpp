// The element types of the statistics that accept fewer than all twelve, as
// ql_dtype codes: the covariance takes the real types but b8, the
// correlation every real type, the median the real types up to 32 bits.
#pragma once

#include <ql/defines.h>

#define QL_COV_TYPES(X) X(f32) X(f64) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)
#define QL_CORRCOEF_TYPES(X) QL_COV_TYPES(X) X(b8)
#define QL_MEDIAN_TYPES(X) X(f32) X(f64) X(s32) X(u32) X(u8) X(s16) X(u16)
