// The element types of the sorting family, as ql_dtype codes: keys and sorted
// values are the ten real types; values carried by keys may be any type.
#pragma once

#include <ql/defines.h>

#define QL_SORT_TYPES(X) X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)
#define QL_SORT_VALUE_TYPES(X) QL_SORT_TYPES(X) X(c32) X(c64)
