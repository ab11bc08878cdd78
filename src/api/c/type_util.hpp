// The element type in which an element-wise operation computes.
#pragma once

#include <ql/defines.h>

// The promoted type of two element types, the first rule that matches:
// equal types keep their type; either c64 gives c64; c32 gives c64 with f64,
// else c32; then f64, f32, u64, s64, u32, s32, u16, s16, u8 in that order;
// anything else gives f32. The rule is symmetric.
ql_dtype promoteType(const ql_dtype lhs, const ql_dtype rhs);

// The same for the types of two handles, each checked to live on the active
// device (208), the left one first.
ql_dtype promoteType(const ql_array lhs, const ql_array rhs);

// The type in which a one-operand function of in's type computes: f32 for
// f32, b8 and every integer type; f64, c32 and c64 keep their type.
inline ql_dtype workingType(const ql_dtype in) { return promoteType(in, f32); }

// Refuses two inputs that must share one element type (QL_ERR_TYPE_MISMATCH,
// "Type mismatch inputs"), with a line that names both types and the cure.
[[noreturn]] void refuseTypeMismatch(const ql_dtype lhs, const ql_dtype rhs);
