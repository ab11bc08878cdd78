// The node creators of the OpenCL JIT: each element-wise operation or type
// conversion adds one node over its operands' expressions and returns a new
// pending array holding it; nothing runs on the device until a value is
// needed, or until the tree outgrows the limits of arrayFromNode. binaryOp,
// unaryOp, castTo, scalarNodeArray and the result types are declared in
// the backend contract (contract.hpp).
#pragma once

#include <Array.hpp>
