// The launcher of the scans (declared in scan.hpp), instantiated by
// QL_CUDA_SCAN_INSTANCE for one input type code; each device-code unit of the
// scans expands it for a few input types, so the kernel instances spread over
// several translation units.
#pragma once

#include <array/scan.hpp>
#include <tables/instances.hpp>

#include <kernel/array/scan_dim.hpp>
#include <kernel/array/scan_first.hpp>

namespace cuda {
namespace kernel {

template <ql_op_t op, typename Ti, typename To>
void scan(Param<To> out, CParam<Ti> in, const int dim) {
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

#define QL_CUDA_SCAN_INSTANCE(D) QL_INSTANCE(cuda::kernel::scan, QL_SCAN_ARGS(D))
