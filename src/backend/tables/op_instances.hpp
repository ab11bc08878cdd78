// The node-creator instances of every row of the operation table, for every
// operand type of its group. Written inside a backend's namespace, which
// declares Array, TypeOf, BinaryResult, UnaryResult and the binaryOp and
// unaryOp templates:
//     namespace cuda { QL_BINARY_OP_INSTANCES }
#pragma once

#include <tables/op_table.hpp>

#define QL_BINARY_OP_INSTANCE_(OP, CODE)                                       \
    template Array<typename BinaryResult<OP, TypeOf<CODE>>::type>              \
    binaryOp<typename BinaryResult<OP, TypeOf<CODE>>::type, TypeOf<CODE>, OP>( \
        const Array<TypeOf<CODE>> &, const Array<TypeOf<CODE>> &, const ql::dim4 &);

#define QL_UNARY_OP_INSTANCE_(OP, CODE)                                      \
    template Array<typename UnaryResult<OP, TypeOf<CODE>>::type>             \
    unaryOp<typename UnaryResult<OP, TypeOf<CODE>>::type, TypeOf<CODE>, OP>( \
        const Array<TypeOf<CODE>> &);

#define QL_BINARY_OP_ROW_(WORD, ID, NODE, TYPES, ...) \
    QL_OP_IF_##NODE##_binary(QL_OP_TYPES_##TYPES(QL_BINARY_OP_INSTANCE_, ql_##WORD##_t))
#define QL_UNARY_OP_ROW_(WORD, ID, NODE, TYPES, ...) \
    QL_OP_IF_##NODE##_unary(QL_OP_TYPES_##TYPES(QL_UNARY_OP_INSTANCE_, ql_##WORD##_t))

#define QL_BINARY_OP_INSTANCES QL_OP_TABLE(QL_BINARY_OP_ROW_)
#define QL_UNARY_OP_INSTANCES QL_OP_TABLE(QL_UNARY_OP_ROW_)
