// The element types of index arrays (lookup, general indexing and
// assignment), as ql_dtype codes: every real type but b8. The interface
// dispatches over them (QL_TYPE_LIST) and each backend instantiates its
// lookup for them (TypeOf<code>). Indexed arrays themselves may have any of
// the twelve types.
#pragma once

#include <ql/defines.h>

#define QL_INDEX_ARRAY_TYPES(X) X(u8) X(s16) X(u16) X(s32) X(u32) X(f32) X(f64) X(s64) X(u64)

// The same codes as the second argument of X, after a first argument passed
// through (for instances over pairs of an element type and an index type).
#define QL_INDEX_ARRAY_TYPES_WITH(X, A) \
    X(A, u8) X(A, s16) X(A, u16) X(A, s32) X(A, u32) X(A, f32) X(A, f64) X(A, s64) X(A, u64)
