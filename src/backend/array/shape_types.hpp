// The element types of the shape and data-movement family (moddims, flat,
// flip, join, tile, reorder, shift, transpose, select, replace): all twelve,
// as ql_dtype codes. The interface dispatches over them (QL_TYPE_LIST) and
// each backend instantiates its templates for them (TypeOf<code>).
#pragma once

#include <ql/defines.h>

#define QL_SHAPE_TYPES(X) \
    X(f32) X(c32) X(f64) X(c64) X(b8) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)

// The instances of select_scalar, the operation and CUDA's launcher: both
// orders of the operands for every code of the list.
#define QL_SELECT_SCALAR_INSTANCES(F) \
    QL_INSTANCES_THEN(F, QL_SHAPE_TYPES, true) QL_INSTANCES_THEN(F, QL_SHAPE_TYPES, false)
