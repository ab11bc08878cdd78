// The unary node creator of the CUDA backend: a one-operand element-wise
// operation adds one node over its operand's expression tree and returns a
// pending array of the operand's dims.
#pragma once

#include <Array.hpp>
#include <tables/optypes.hpp>
#include <tables/result_types.hpp>
#include <types.hpp>

namespace cuda {

// Result type of a unary operation over an operand of type Ti.
template <ql_op_t op, typename Ti>
using UnaryResult = common::UnaryResultOf<op, Ti, cfloat, cdouble>;

// op applied to every element of in. Instances: the one-operand rows of the
// operation table (op_table.hpp), each for the operand types of its row.
template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in);

}  // namespace cuda
