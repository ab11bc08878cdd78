// The two-operand element-wise entry points: arithmetic, minimum and
// maximum, power and remainders, bitwise operations and shifts, comparisons
// and logic, atan2, hypot and root. Each checks its operands, works out the
// output dims and the promoted type, casts both operands to it (a cast is a
// node) and builds one binary node; nothing is computed here.
#include "elementwise.hpp"

#include <ql/arith.h>

#include <string>

using detail::Array;

namespace {

// The per-type function of every family: both operands read as T (right
// first), one node of op over them, a new handle of the result.
template <typename T, ql_op_t op>
ql_array binaryOpHandle(const ql_array lhs, const ql_array rhs, const ql::dim4 &odims) {
    using To = typename detail::BinaryResult<op, T>::type;
    const Array<T> r = castArray<T>(rhs);
    const Array<T> l = castArray<T>(lhs);
    return makeHandle<To>(detail::binaryOp<To, T, op>(l, r, odims));
}

// The road all families share: the device checks (left, then right), the
// output dims, the promoted type and the node of op, for a promoted type in
// Accepted (else TypeError 204 for position 0).
template <typename Accepted, ql_op_t op>
ql_array binaryEntry(const ql_array lhs, const ql_array rhs, const bool batch) {
    const ql_dtype type = promoteType(lhs, rhs);
    const ql::dim4 odims = common::getOutDims(getInfo(lhs).dims(), getInfo(rhs).dims(), batch);
    return dispatchType<Accepted>(type, 0, [&](auto tag) {
        using T = typename decltype(tag)::type;
        return binaryOpHandle<T, op>(lhs, rhs, odims);
    });
}

// The frame of one family and operation: accepted types Accepted.
template <typename Accepted, ql_op_t op>
ql_err binaryFamily(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch) {
    return answer(out, [&] { return binaryEntry<Accepted, op>(lhs, rhs, batch); });
}

// atan2 and hypot: floating promoted types only, refused before the dims.
// The refusal's second line says the rule and the types given (complex
// types are floating too, but not taken).
template <ql_op_t op>
ql_err floatingFamily(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch,
                      const char *refusal, const char *name) {
    return answer(out, [&] {
        const ql_dtype type = promoteType(lhs, rhs);
        if (type != f32 && type != f64) {
            const ql_dtype left = getInfo(lhs).getType(), right = getInfo(rhs).getType();
            QL_ERROR(std::string(refusal) + "\n" + name +
                         " takes real floating arrays, f32 or f64; the inputs are " +
                         common::dtypeCode(left) + " and " + common::dtypeCode(right) +
                         " (computed as " + common::dtypeCode(type) + ")",
                     QL_ERR_NOT_SUPPORTED);
        }
        return binaryEntry<FloatTypes, op>(lhs, rhs, batch);
    });
}

void refuseComplexPowers(const ql_array lhs, const ql_array rhs) {
    const bool complexLeft = getInfo(lhs).isComplex();
    const bool complexRight = getInfo(rhs).isComplex();
    if (complexLeft || complexRight)
        QL_ERROR("Powers of Complex numbers not supported", QL_ERR_NOT_SUPPORTED);
}

// x to the power 1 / n in the floating type W; for an integer or b8 result
// type T the root is rounded to the nearest integer and cast back, so that
// exact roots of integers come out exact.
template <typename T, typename W>
ql_array rootOpHandle(const ql_array degree, const ql_array value, const ql::dim4 &odims) {
    const ql::dim4 &ddims = getInfo(degree).dims();
    const Array<W> one = constantArray<W>(ddims, 1.0);
    const Array<W> n = castArray<W>(degree);
    const Array<W> inv = detail::binaryOp<W, W, ql_div_t>(one, n, ddims);
    const Array<W> x = castArray<W>(value);
    const Array<W> root = detail::binaryOp<W, W, ql_pow_t>(x, inv, odims);
    if constexpr (std::is_same<T, W>::value) {
        return makeHandle<T>(root);
    } else {
        const Array<W> nearest = detail::unaryOp<W, W, ql_round_t>(root);
        return makeHandle<T>(detail::castTo<T, W>(nearest));
    }
}

}  // namespace

// The entry points of the two-operand rows of the operation table whose entry
// is one frame over the row's operand types, or the floating-only frame.
#define QL_BINARY_ACCEPTED_all AllTypes
#define QL_BINARY_ACCEPTED_real RealTypes
#define QL_BINARY_ACCEPTED_integer IntegerTypes
#define QL_BINARY_SIGNATURE_(NAME) \
    ql_err NAME(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch)
#define QL_BINARY_ENTRY_binary(NAME, WORD, TYPES)                                             \
    QL_BINARY_SIGNATURE_(NAME) {                                                              \
        return binaryFamily<QL_BINARY_ACCEPTED_##TYPES, ql_##WORD##_t>(out, lhs, rhs, batch); \
    }
#define QL_BINARY_ENTRY_floating(NAME, WORD, TYPES)                                          \
    QL_BINARY_SIGNATURE_(NAME) {                                                             \
        return floatingFamily<ql_##WORD##_t>(                                                \
            out, lhs, rhs, batch, "Only floating point arrays are supported for " #WORD " ", \
            #WORD);                                                                          \
    }
#define QL_BINARY_ENTRY_unary(NAME, WORD, TYPES)
#define QL_BINARY_ENTRY_check(NAME, WORD, TYPES)
#define QL_BINARY_ENTRY_own(NAME, WORD, TYPES)
#define QL_BINARY_ROW_(WORD, ID, NODE, TYPES, RESULT, ENTRY, NAME, ...) \
    QL_BINARY_ENTRY_##ENTRY(NAME, WORD, TYPES)

QL_OP_TABLE(QL_BINARY_ROW_)

#undef QL_BINARY_ROW_
#undef QL_BINARY_ENTRY_own
#undef QL_BINARY_ENTRY_check
#undef QL_BINARY_ENTRY_unary
#undef QL_BINARY_ENTRY_floating
#undef QL_BINARY_ENTRY_binary
#undef QL_BINARY_SIGNATURE_
#undef QL_BINARY_ACCEPTED_integer
#undef QL_BINARY_ACCEPTED_real
#undef QL_BINARY_ACCEPTED_all

ql_err ql_pow(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch) {
    return answer(out, [&] {
        refuseComplexPowers(lhs, rhs);
        return binaryEntry<RealTypes, ql_pow_t>(lhs, rhs, batch);
    });
}

// The degree n is the left operand, the value x the right one. The result
// has the promoted type of both; the reciprocal is formed in floating point
// (f64 for integer and b8 results), never in an integer degree's own type.
ql_err ql_root(ql_array *out, const ql_array lhs, const ql_array rhs, const bool batch) {
    return answer(out, [&] {
        refuseComplexPowers(lhs, rhs);
        const ql_dtype type = promoteType(lhs, rhs);
        const ql::dim4 odims = common::getOutDims(getInfo(lhs).dims(), getInfo(rhs).dims(), batch);
        return dispatchType<RealTypes>(type, 0, [&](auto tag) {
            using T = typename decltype(tag)::type;
            using W = std::conditional_t<std::is_same<T, float>::value, float, double>;
            return rootOpHandle<T, W>(lhs, rhs, odims);
        });
    });
}
