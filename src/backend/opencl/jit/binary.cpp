// The binary node creators: arithmetic, comparison, logical, bitwise,
// minimum, maximum, power, remainder, modulus, atan2, hypot, and the complex
// number built from a real and an imaginary part.
#include "jit/creator_steps.hpp"
#include "jit/op_names.hpp"

namespace opencl {

template <typename To, typename Ti, ql_op_t op>
Array<To> binaryOp(const Array<Ti> &lhs, const Array<Ti> &rhs, const ql::dim4 &odims) {
    static_assert(std::is_same_v<To, typename BinaryResult<op, Ti>::type>,
                  "wrong result type for this binary operation");
    NodePtr left = lhs.expressionNode();
    NodePtr right = rhs.expressionNode();
    return binaryNodeArray<To>(odims, opName<op, Ti>(), op, std::move(left), std::move(right));
}

#define QL_BINARY(OP, T)                                                                      \
    template Array<typename BinaryResult<OP, T>::type> binaryOp<                              \
        typename BinaryResult<OP, T>::type, T, OP>(const Array<T> &, const Array<T> &,        \
                                                   const ql::dim4 &);

#define QL_BINARY_ANY(T)   \
    QL_BINARY(ql_add_t, T) \
    QL_BINARY(ql_sub_t, T) \
    QL_BINARY(ql_mul_t, T) \
    QL_BINARY(ql_div_t, T) \
    QL_BINARY(ql_min_t, T) \
    QL_BINARY(ql_max_t, T) \
    QL_BINARY(ql_and_t, T) \
    QL_BINARY(ql_or_t, T)  \
    QL_BINARY(ql_eq_t, T)  \
    QL_BINARY(ql_neq_t, T) \
    QL_BINARY(ql_lt_t, T)  \
    QL_BINARY(ql_le_t, T)  \
    QL_BINARY(ql_gt_t, T)  \
    QL_BINARY(ql_ge_t, T)

#define QL_BINARY_NONCOMPLEX(T) \
    QL_BINARY(ql_pow_t, T)      \
    QL_BINARY(ql_rem_t, T)      \
    QL_BINARY(ql_mod_t, T)

#define QL_BINARY_INTEGER(T)      \
    QL_BINARY(ql_bitor_t, T)      \
    QL_BINARY(ql_bitand_t, T)     \
    QL_BINARY(ql_bitxor_t, T)     \
    QL_BINARY(ql_bitshiftl_t, T)  \
    QL_BINARY(ql_bitshiftr_t, T)  \
    QL_BINARY_NONCOMPLEX(T)

#define QL_BINARY_REAL(T)      \
    QL_BINARY(ql_atan2_t, T)   \
    QL_BINARY(ql_hypot_t, T)   \
    QL_BINARY(ql_cplx2_t, T)   \
    QL_BINARY_NONCOMPLEX(T)

QL_OPENCL_FOR_EACH_TYPE(QL_BINARY_ANY)
QL_OPENCL_FOR_EACH_INTEGER(QL_BINARY_INTEGER)
QL_OPENCL_FOR_EACH_REAL(QL_BINARY_REAL)

}  // namespace opencl
