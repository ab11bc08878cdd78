// The evaluation of an expression tree into an output array: one fused
// kernel, compiled once per device and kernel name, launched on the active
// device's stream.
#pragma once

#include <Param.hpp>

namespace cuda {

namespace JIT {
class Node;
}

// Computes every element of out from the tree under root. The launch is
// asynchronous. The tree's marks are clear again when this returns or throws;
// an output with no elements launches nothing.
template <typename T>
void evalNodes(Param<T> &out, JIT::Node *root);

}  // namespace cuda
