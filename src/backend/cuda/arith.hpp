// The binary node creator of the CUDA backend: every element-wise operation
// on two arrays joins its operands' expression trees under one node and
// returns a pending array; the JIT computes it when the values are needed.
#pragma once

#include <Array.hpp>
#include <tables/optypes.hpp>
#include <tables/result_types.hpp>
#include <types.hpp>

#include <ql/dim4.hpp>

namespace cuda {

// Result type of a binary operation over operands of type Ti.
template <ql_op_t op, typename Ti>
using BinaryResult = common::BinaryResultOf<op, Ti, cfloat, cdouble>;

// lhs op rhs for result dims odims. Each operand's extent is odims' or 1 in
// every dimension; an extent of 1 is read at position 0 (broadcast). The
// caller has checked types, devices and dims; nothing is checked here.
// Instances: the two-operand rows of the operation table (op_table.hpp),
// each for the operand types of its row.
template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims);

}  // namespace cuda
