// The inclusive scan of an array along one dimension, both backends.
#pragma once

#include <Array.hpp>
#include <optypes.hpp>

namespace QL_BACKEND {

// A new dense array of in's extents whose element i along dim is the
// combination (ql_add_t: the running sum in To; ql_notzero_t: the running
// count of non-zero elements) of in's elements 0 to i of the same line.
// in may be a view or a pending expression (evaluated first). The passes are
// queued on the active device's stream or queue; the call does not wait for
// them. dim outside 0 to 3 throws ArgumentError.
template <ql_op_t op, typename Ti, typename To>
Array<To> scan(const Array<Ti> &in, const int dim);

}  // namespace QL_BACKEND
