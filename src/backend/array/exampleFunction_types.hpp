// The element types of the sample operation, as ql_dtype codes. The
// interface dispatches over them (QL_TYPE_LIST) and each backend instantiates
// its templates for them (TypeOf<code>), so the three agree by construction.
// A new family writes its own list like this one.
#pragma once

#include <ql/defines.h>

#define QL_EXAMPLE_TYPES(X) X(f32) X(c32) X(f64) X(c64) X(b8) X(s32) X(u32) X(u8)
