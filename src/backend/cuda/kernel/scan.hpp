// The device side of the CUDA scans: the passes of an inclusive scan of in
// into out (same extents, dimension 0 contiguous in both) along dim, 0 to 3,
// queued on the active device's stream without waiting.
#pragma once

#include <Param.hpp>
#include <optypes.hpp>
#include <types.hpp>

// The combinations of the scans, X(op, Ti, To), in the family order of the
// input types.
#define QL_CUDA_SCAN_COMBINATIONS(X) \
    X(ql_notzero_t, char, uint)      \
    X(ql_add_t, uchar, uint)         \
    X(ql_add_t, short, int)          \
    X(ql_add_t, ushort, uint)        \
    X(ql_add_t, int, int)            \
    X(ql_add_t, uint, uint)          \
    X(ql_add_t, float, float)        \
    X(ql_add_t, double, double)      \
    X(ql_add_t, cdouble, cdouble)    \
    X(ql_add_t, cfloat, cfloat)      \
    X(ql_add_t, intl, intl)          \
    X(ql_add_t, uintl, uintl)

namespace cuda {
namespace kernel {

template <ql_op_t op, typename Ti, typename To>
void scan(Param<To> out, CParam<Ti> in, int dim);

}  // namespace kernel
}  // namespace cuda
