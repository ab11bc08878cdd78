// The inclusive scan, written once for both backends.
#include <scan.hpp>

#include <core/err_common.hpp>

namespace QL_BACKEND {

// The result has the shape of in, as an inclusive scan yields one value per element; the kernel
// writes it through outParam.
template <ql_op_t op, typename Ti, typename To>
Array<To> scan(const Array<Ti> &in, const int dim) {
    // Zero-based, and checked before anything is allocated.
    QL_ARG_ASSERT(1, dim >= 0 && dim <= 3);
    Array<To> out = emptyArray<To>(in.dims());
    // An empty input gives an empty result without reaching the kernel.
    if (in.elements() == 0) return out;
    const InParam<Ti> inParam = in;
    const OutParam<To> outParam = out;
    kernel::scan<op, Ti, To>(outParam, inParam, dim);
    return out;
}

#define QL_INSTANTIATE_SCAN(OP, TI, TO) \
    template Array<TO> scan<OP, TI, TO>(const Array<TI> &, const int);
#define QL_INSTANTIATE_SCAN_OF(D, ...) QL_SCAN_OF(QL_INSTANTIATE_SCAN, D)
QL_TYPE_TABLE(QL_INSTANTIATE_SCAN_OF)
#undef QL_INSTANTIATE_SCAN_OF
#undef QL_INSTANTIATE_SCAN

}  // namespace QL_BACKEND
