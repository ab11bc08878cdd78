// The instances of kernel::scan for one combination (op, Ti, To); each
// device-code unit of the scans expands it for a few combinations, so the
// kernel instances spread over several translation units.
#pragma once

#include <kernel/scan.hpp>
#include <kernel/scan_dim.hpp>
#include <kernel/scan_first.hpp>

namespace cuda {
namespace kernel {

template <ql_op_t op, typename Ti, typename To>
void scan(Param<To> out, CParam<Ti> in, int dim) {
    switch (dim) {
        case 0:
            scan_first<Ti, To, op>(out, in);
            break;
        case 1:
            scan_dim<Ti, To, op, 1>(out, in);
            break;
        case 2:
            scan_dim<Ti, To, op, 2>(out, in);
            break;
        case 3:
            scan_dim<Ti, To, op, 3>(out, in);
            break;
        default:
            break;
    }
}

}  // namespace kernel
}  // namespace cuda

#define QL_CUDA_SCAN_INSTANCE(OP, TI, TO) \
    template void cuda::kernel::scan<OP, TI, TO>(cuda::Param<TO>, cuda::CParam<TI>, int);
