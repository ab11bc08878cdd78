// The inclusive scan, written once for both backends.
#include <array/scan.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>

namespace QL_BACKEND {

// Allocates an output of the input's shape, as a scan keeps one result per element, and has the
// backend's kernel fill it along dim.
template <ql_op_t op, typename Ti, typename To>
Array<To> scan(const Array<Ti> &in, const int dim) {
    QL_ARG_ASSERT(1, dim >= 0 && dim <= 3);
    Array<To> out = emptyArray<To>(in.dims());
    // An empty input has its dim checked but never reaches the kernel.
    if (in.elements() == 0) return out;
    const InParam<Ti> inParam = in;
    const OutParam<To> outParam = out;
    kernel::scan<op, Ti, To>(outParam, inParam, dim);
    return out;
}

QL_INSTANCES_ARGS(scan, QL_SCAN_ARGS, QL_TYPE_TABLE)

}  // namespace QL_BACKEND
