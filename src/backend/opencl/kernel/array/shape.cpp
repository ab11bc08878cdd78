// The shape launchers of kernel/array/shape.hpp as the seams of join, reorder,
// shift, tile and select, one instance per element type of the shape list.
#include <array/join.hpp>
#include <array/reorder.hpp>
#include <array/select.hpp>
#include <array/shift.hpp>
#include <array/tile.hpp>
#include <tables/instances.hpp>

#include <kernel/array/shape.hpp>
#include <array/shape_types.hpp>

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
