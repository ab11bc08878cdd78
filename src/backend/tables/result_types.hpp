// What the operation table says of each operation, as compile-time facts:
// its node kind and its result rule, and from the rule the result types of
// the element-wise operations, shared by both backends (each names its own
// complex types and aliases these rules as BinaryResult and UnaryResult).
#pragma once

#include <tables/optypes.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace common {

enum class OpNode { none, binary, unary };
enum class OpResult { same, b8, part, complex };

// The node kind of op (none for the ids no element-wise node carries).
constexpr OpNode opNode(ql_op_t op) {
#define QL_OP_NODE_CASE_(WORD, ID, NODE, ...) \
    case ql_##WORD##_t:                       \
        return OpNode::NODE;
    switch (op) {
        QL_OP_TABLE(QL_OP_NODE_CASE_)
        default:
            return OpNode::none;
    }
#undef QL_OP_NODE_CASE_
}

// The result rule of op.
constexpr OpResult opResult(ql_op_t op) {
#define QL_OP_RESULT_CASE_(WORD, ID, NODE, TYPES, RESULT, ...) \
    case ql_##WORD##_t:                                        \
        return OpResult::RESULT;
    switch (op) {
        QL_OP_TABLE(QL_OP_RESULT_CASE_)
        default:
            return OpResult::same;
    }
#undef QL_OP_RESULT_CASE_
}

// Result type of op over operands of type Ti, by the rule of its row.
template <ql_op_t op, typename Ti, typename cfloat, typename cdouble>
struct ResultOf {
    static constexpr OpResult rule = opResult(op);
    using real = std::conditional_t<std::is_same_v<Ti, cdouble>, double,
                                    std::conditional_t<std::is_same_v<Ti, cfloat>, float, Ti>>;
    using complex = std::conditional_t<std::is_same_v<Ti, double>, cdouble, cfloat>;
    using type = std::conditional_t<
        rule == OpResult::b8, char,
        std::conditional_t<rule == OpResult::part, real,
                           std::conditional_t<rule == OpResult::complex, complex, Ti>>>;
};

template <ql_op_t op, typename Ti, typename cfloat, typename cdouble>
using BinaryResultOf = ResultOf<op, Ti, cfloat, cdouble>;
template <ql_op_t op, typename Ti, typename cfloat, typename cdouble>
using UnaryResultOf = ResultOf<op, Ti, cfloat, cdouble>;

// The operand groups of the operation table hold exactly the types of their
// categories in the type table.
namespace op_groups {
constexpr bool integerOrBool(ql_dtype t) { return isIntegerType(t) || isBoolType(t); }
constexpr bool real(ql_dtype t) { return isKnownType(t) && !isComplexType(t); }
constexpr bool any(ql_dtype t) { return isKnownType(t); }

#define QL_OP_CODE_ITEM_(CODE, ...) CODE,
#define QL_OP_GROUP_ITEM_(A, CODE) CODE,
constexpr bool holdsExactly(bool (*inGroup)(ql_dtype), const ql_dtype *group, int count) {
    const ql_dtype table[] = {QL_TYPE_TABLE(QL_OP_CODE_ITEM_)};
    int expected = 0;
    for (ql_dtype t : table) {
        if (!inGroup(t)) continue;
        expected++;
        bool listed = false;
        for (int i = 0; i < count; i++) listed = listed || group[i] == t;
        if (!listed) return false;
    }
    return count == expected;
}
#define QL_OP_GROUP_CHECK_(GROUP, PREDICATE)                                                      \
    constexpr ql_dtype GROUP##Codes[] = {QL_OP_TYPES_##GROUP(QL_OP_GROUP_ITEM_, _)};              \
    static_assert(holdsExactly(PREDICATE, GROUP##Codes, sizeof(GROUP##Codes) / sizeof(ql_dtype)), \
                  "operand group " #GROUP " differs from its types' categories");
QL_OP_GROUP_CHECK_(integer, integerOrBool)
QL_OP_GROUP_CHECK_(floating, isRealFloatingType)
QL_OP_GROUP_CHECK_(complex, isComplexType)
QL_OP_GROUP_CHECK_(floating_or_complex, isFloatingType)
QL_OP_GROUP_CHECK_(real, real)
QL_OP_GROUP_CHECK_(all, any)
#undef QL_OP_GROUP_CHECK_
#undef QL_OP_GROUP_ITEM_
#undef QL_OP_CODE_ITEM_
}  // namespace op_groups

}  // namespace common
