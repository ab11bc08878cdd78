// What the OpenCL array needs of the JIT: the node classes, the node handle
// and the evaluation of a tree into an output record.
#pragma once

#include "jit/BufferNode.hpp"
#include "jit/Node.hpp"
#include "jit/ScalarNode.hpp"

namespace opencl {

struct Param;

// Enqueues the fused kernel that writes the value of the tree at node into
// out's buffer (out: its buffer, dims, strides and offset; a view of a
// larger array is written in place, its other elements untouched). The
// tree's marks are clear again when it returns or throws; OpenCL failures
// become QlError (101 for an allocation failure, else 998). An output with
// no elements enqueues nothing.
void evalNodes(Param &out, JIT::Node *node);

}  // namespace opencl
