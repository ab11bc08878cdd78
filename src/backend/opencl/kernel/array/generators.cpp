// The generator launchers of kernel/array/generators.hpp as the seams of identity,
// iota, range, the diagonals and the triangles, for the types of each
// generator's list.
#include <array/diagonal.hpp>
#include <array/identity.hpp>
#include <array/iota.hpp>
#include <array/range.hpp>
#include <array/triangle.hpp>
#include <tables/instances.hpp>

#include <kernel/array/generators.hpp>

#include <array/generators_types.hpp>
#include <tables/type_table.hpp>

namespace opencl {
namespace kernel {

QL_INSTANCES(identity, QL_TYPE_TABLE)
QL_INSTANCES(diagCreate, QL_TYPE_TABLE)
QL_INSTANCES(diagExtract, QL_TYPE_TABLE)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, true, true)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, true, false)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, false, true)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, false, false)
QL_INSTANCES(iota, QL_RAMP_TYPES)
QL_INSTANCES(range, QL_RAMP_TYPES)

}  // namespace kernel
}  // namespace opencl
