// The name each JIT node writes for its operation: an OpenCL C built-in or an
// entry of the operation library (kernel/jit.cl), per operation and operand
// family, from the operation table. An empty entry means no node of that
// family exists, and asking for it does not compile. Conversion nodes are
// named by castName (kernel/convert.hpp).
#pragma once

#include <tables/optypes.hpp>
#include <tables/result_types.hpp>
#include "types.hpp"
#include "kernel/convert.hpp"

#include <type_traits>

namespace opencl {

enum class OpFamily { integer, real, cfloat, cdouble };

template <typename T>
constexpr OpFamily opFamily() {
    constexpr ql_dtype t = TypeTraits<T>::dtype;
    if (t == c32) return OpFamily::cfloat;
    if (t == c64) return OpFamily::cdouble;
    if (t == f32 || t == f64) return OpFamily::real;
    return OpFamily::integer;
}

namespace detail {

constexpr const char *byFamily(OpFamily f, const char *integer, const char *real,
                               const char *cfloat, const char *cdouble) {
    switch (f) {
        case OpFamily::integer:
            return integer;
        case OpFamily::real:
            return real;
        case OpFamily::cfloat:
            return cfloat;
        case OpFamily::cdouble:
            return cdouble;
    }
    return nullptr;
}

// The name of op's row of the operation table for operands of family f.
constexpr const char *opNameOf(ql_op_t op, OpFamily f) {
#define QL_OPENCL_OP_NAME_CASE_(WORD, ID, NODE, TYPES, RESULT, ENTRY, NAME, CUDA, INTEGER, REAL, \
                                CFLOAT, CDOUBLE)                                                 \
    case ql_##WORD##_t:                                                                          \
        return byFamily(f, INTEGER, REAL, CFLOAT, CDOUBLE);
    switch (op) {
        QL_OP_TABLE(QL_OPENCL_OP_NAME_CASE_)
        default:
            return nullptr;  // conversions have their own names
    }
#undef QL_OPENCL_OP_NAME_CASE_
}

}  // namespace detail

// The name a node of operation op over operands of type T writes. A node that
// builds a complex value from real parts is named by its result's type.
template <ql_op_t op, typename T>
constexpr const char *opName() {
    using Named = std::conditional_t<common::opResult(op) == common::OpResult::complex,
                                     typename common::ResultOf<op, T, cfloat, cdouble>::type, T>;
    constexpr const char *name = detail::opNameOf(op, opFamily<Named>());
    static_assert(name != nullptr, "no JIT node exists for this operation and type");
    return name;
}

}  // namespace opencl
