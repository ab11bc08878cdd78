// Scans and where of the class interface.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// The inclusive running sum along dim (u32 for b8, u8, u16 and u32 input,
// s32 for s16 and s32, the input's own type otherwise).
QL_API array accum(const array &in, const int dim = 0);

// The linear indices of the non-zero elements, increasing, as a u32 column;
// refused inside a gfor section.
QL_API array where(const array &in);

}  // namespace ql
