// The instances of the scan launcher, one per input type (scan.hpp).
#include <kernel/scan.hpp>

namespace opencl {
namespace kernel {

#define QL_INSTANTIATE_SCAN(OP, TI, TO) \
    template void scan<OP, TI, TO>(const Param, const Param, const int);
#define QL_INSTANTIATE_SCAN_OF(D, ...) QL_SCAN_OF(QL_INSTANTIATE_SCAN, D)
QL_TYPE_TABLE(QL_INSTANTIATE_SCAN_OF)
#undef QL_INSTANTIATE_SCAN_OF
#undef QL_INSTANTIATE_SCAN

}  // namespace kernel
}  // namespace opencl
