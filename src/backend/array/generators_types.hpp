// The element types of the generator families, as ql_dtype codes: the
// interface dispatches over them (QL_TYPE_LIST) and each backend instantiates
// its templates for them (TypeOf<code>). The other generators take all twelve.
#pragma once

#include <ql/defines.h>

// iota and range: no b8, no complex types.
#define QL_RAMP_TYPES(X) X(f32) X(f64) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)

// Normal random numbers: the floating types.
#define QL_NORMAL_TYPES(X) X(f32) X(c32) X(f64) X(c64)
