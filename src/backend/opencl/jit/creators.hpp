// The node creators of the OpenCL JIT: each element-wise operation or type
// conversion adds one node over its operands' expressions and returns a new
// pending array holding it; nothing runs on the device until a value is
// needed, or until the tree outgrows the limits of arrayFromNode.
#pragma once

#include "Array.hpp"
#include <tables/optypes.hpp>
#include <tables/result_types.hpp>
#include "types.hpp"

#include <ql/dim4.hpp>

namespace opencl {

// Result types of the binary and unary operations over operands of type Ti.
template <ql_op_t op, typename Ti>
using BinaryResult = common::BinaryResultOf<op, Ti, cfloat, cdouble>;

template <ql_op_t op, typename Ti>
using UnaryResult = common::UnaryResultOf<op, Ti, cfloat, cdouble>;

// lhs op rhs for result dims odims; each operand's extent is odims' or 1 in
// every dimension (an extent of 1 is broadcast). Instances: the two-operand
// rows of the operation table (op_table.hpp), each for its operand types.
template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims);

// op applied to each element of in; the result has in's dims. Instances: the
// one-operand rows of the operation table.
template <typename To, typename Ti, ql_op_t op>
Array<To> unaryOp(const Array<Ti> &in);

// in converted to To, lazily. The same type gives a copy sharing buffer and
// node. A complex source with a real target is refused with TypeError (204):
// take the real or imaginary part or the magnitude instead.
template <typename To, typename Ti>
Array<To> castTo(const Array<Ti> &in);

// A pending array of dims whose every element is value: one scalar leaf.
template <typename T>
Array<T> scalarNodeArray(const ql::dim4 &dims, const T &value);

}  // namespace opencl
