/*
 * Allocates an output of the input's extents and has the scan kernel fill it along one dimension.
 */
#include "scan.hpp"

#include "kernel/scan.hpp"

#include <err_common.hpp>

namespace opencl {

template <ql_op_t op, typename Ti, typename To>
Array<To> scan(const Array<Ti> &in, const int dim) {
    // Checked before the empty return, so a bad dim is refused for an empty array too.
    QL_ARG_ASSERT(1, dim >= 0 && dim <= 3);
    Array<To> out = emptyArray<To>(in.dims());
    if (in.elements() == 0) return out;
    const Param inParam = in;
    const Param outParam = out;
    kernel::scan<Ti, To, op>(outParam, inParam, dim);
    return out;
}

#define QL_INSTANTIATE_SCAN(OP, TI, TO) \
    template Array<TO> scan<OP, TI, TO>(const Array<TI> &, const int);
QL_OPENCL_SCAN_COMBINATIONS(QL_INSTANTIATE_SCAN)
#undef QL_INSTANTIATE_SCAN

}  // namespace opencl
