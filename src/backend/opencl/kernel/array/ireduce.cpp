// The index-reduction launchers of kernel/array/ireduce.hpp as the seams of
// ireduce.hpp: minimum and maximum for all twelve element types.
#include <array/ireduce.hpp>
#include <tables/instances.hpp>

#include <kernel/array/ireduce.hpp>

#include <tables/type_table.hpp>

namespace opencl {
namespace kernel {

#define QL_IREDUCE_LAUNCH_ARGS_(OP, D) TypeOf<D>, OP
QL_INSTANCES_WITH(ireduce_lines, QL_IREDUCE_LAUNCH_ARGS_, ql_min_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce_lines, QL_IREDUCE_LAUNCH_ARGS_, ql_max_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce, QL_IREDUCE_LAUNCH_ARGS_, ql_min_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce, QL_IREDUCE_LAUNCH_ARGS_, ql_max_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce_all, QL_IREDUCE_LAUNCH_ARGS_, ql_min_t, QL_CODES(QL_TYPE_TABLE))
QL_INSTANCES_WITH(ireduce_all, QL_IREDUCE_LAUNCH_ARGS_, ql_max_t, QL_CODES(QL_TYPE_TABLE))
#undef QL_IREDUCE_LAUNCH_ARGS_

}  // namespace kernel
}  // namespace opencl
