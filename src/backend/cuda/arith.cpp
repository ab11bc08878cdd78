// The binary node creators of every two-operand row of the operation table.
#include <node_creators.hpp>
#include <tables/op_instances.hpp>

namespace cuda {
QL_BINARY_OP_INSTANCES
}
