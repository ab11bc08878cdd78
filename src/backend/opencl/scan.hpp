// The inclusive scan of an OpenCL array along one dimension.
#pragma once

#include "Array.hpp"

#include <optypes.hpp>

// The combinations of the scans, X(op, Ti, To), in the backend's type order
// of the input types.
#define QL_OPENCL_SCAN_COMBINATIONS(X)            \
    X(ql_notzero_t, char, opencl::uint)           \
    X(ql_add_t, opencl::uchar, opencl::uint)      \
    X(ql_add_t, short, int)                       \
    X(ql_add_t, opencl::ushort, opencl::uint)     \
    X(ql_add_t, int, int)                         \
    X(ql_add_t, opencl::uint, opencl::uint)       \
    X(ql_add_t, float, float)                     \
    X(ql_add_t, double, double)                   \
    X(ql_add_t, opencl::cdouble, opencl::cdouble) \
    X(ql_add_t, opencl::cfloat, opencl::cfloat)   \
    X(ql_add_t, opencl::intl, opencl::intl)       \
    X(ql_add_t, opencl::uintl, opencl::uintl)

namespace opencl {

// A new dense array of in's extents whose element i along dim is the
// combination (ql_add_t: the running sum in To; ql_notzero_t: the running
// count of non-zero elements) of in's elements 0 to i of the same line.
// in may be a view or a pending expression (evaluated first). The passes are
// enqueued on the active queue; the call does not wait for them. dim outside
// 0 to 3 throws ArgumentError.
template <ql_op_t op, typename Ti, typename To>
Array<To> scan(const Array<Ti> &in, const int dim);

}  // namespace opencl
