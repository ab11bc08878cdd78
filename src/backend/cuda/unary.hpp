// The unary node creator of the CUDA backend: a one-operand element-wise
// operation adds one node over its operand's expression tree and returns a
// pending array of the operand's dims. unaryOp and UnaryResult are declared
// in the backend contract (contract.hpp); the bodies are in
// node_creators.hpp, the instances in unary.cpp.
#pragma once

#include <Array.hpp>
