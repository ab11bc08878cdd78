// The device function each element-wise node of the CUDA JIT calls: the
// operation's text ("___" and the operation word) and the callee name built
// from it and the operand type, as the device function libraries define it.
#pragma once

#include <jit/types.hpp>
#include <tables/optypes.hpp>
#include <types.hpp>

#include <string>
#include <type_traits>

namespace cuda {

// The text of an element-wise operation, from its row of the operation table;
// nullptr for the ids that no node carries (casts build their own names, see
// cast.hpp).
constexpr const char *opText(ql_op_t op) {
#define QL_CUDA_OP_TEXT_CASE_(WORD, ID, NODE, TYPES, RESULT, ENTRY, NAME, TEXT, ...) \
    case ql_##WORD##_t:                                                              \
        return TEXT;
    switch (op) {
        QL_OP_TABLE(QL_CUDA_OP_TEXT_CASE_)
        default:
            return nullptr;
    }
#undef QL_CUDA_OP_TEXT_CASE_
}

// The text of op over operands of type Ti: the conjugate of a real value is
// the identity function.
template <typename Ti, ql_op_t op>
constexpr const char *opTextFor() {
    constexpr bool realConj = op == ql_conj_t && !is_complex<Ti>::value;
    constexpr const char *text = realConj ? "___noop" : opText(op);
    static_assert(text != nullptr, "no JIT node carries this operation id");
    return text;
}

// The callee of a binary node: "@" and the mangled name of op(Ti, Ti). Built
// once per operation and type: a name is asked for at every node.
template <typename To, typename Ti, ql_op_t op>
const std::string &binaryOpName() {
    static const std::string name = binaryFuncName<Ti>(opTextFor<Ti, op>());
    return name;
}

// The callee of a unary node: "@" and the mangled name of op(Ti).
template <typename Ti, ql_op_t op>
const std::string &unaryOpName() {
    static const std::string name = unaryFuncName<Ti>(opTextFor<Ti, op>());
    return name;
}

}  // namespace cuda
