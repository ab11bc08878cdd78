// The binary node creator of the CUDA backend: every element-wise operation
// on two arrays joins its operands' expression trees under one node and
// returns a pending array; the JIT computes it when the values are needed.
// binaryOp and BinaryResult are declared in the backend contract
// (contract.hpp); the bodies are in node_creators.hpp, the instances in
// arith.cpp.
#pragma once

#include <Array.hpp>
