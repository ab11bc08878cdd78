// The instances of the scan launcher, one per input type (scan.hpp).
#include <kernel/array/scan.hpp>
#include <tables/instances.hpp>

namespace opencl {
namespace kernel {

QL_INSTANCES_ARGS(scan, QL_SCAN_ARGS, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace opencl
