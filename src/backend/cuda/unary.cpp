// The unary node creators of every one-operand row of the operation table.
#include <node_creators.hpp>
#include <tables/op_instances.hpp>

namespace cuda {
QL_UNARY_OP_INSTANCES
}
