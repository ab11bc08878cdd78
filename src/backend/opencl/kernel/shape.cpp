// The shape launchers of kernel/shape.hpp as the seams of join, reorder,
// shift, tile and select, one instance per element type of the shape list.
#include <join.hpp>
#include <reorder.hpp>
#include <select.hpp>
#include <shift.hpp>
#include <tile.hpp>
#include <tables/instances.hpp>

#include <kernel/shape.hpp>
#include <shape_types.hpp>

namespace opencl {
namespace kernel {

QL_INSTANCES(join, QL_SHAPE_TYPES)
QL_INSTANCES(reorder, QL_SHAPE_TYPES)
QL_INSTANCES(shift, QL_SHAPE_TYPES)
QL_INSTANCES(tile, QL_SHAPE_TYPES)
QL_INSTANCES(select, QL_SHAPE_TYPES)
QL_INSTANCES_THEN(select_scalar, QL_SHAPE_TYPES, true)
QL_INSTANCES_THEN(select_scalar, QL_SHAPE_TYPES, false)

}  // namespace kernel
}  // namespace opencl
