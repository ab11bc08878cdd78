#include <kernel/array/reduce_impl.hpp>

#include <core/c_locale.hpp>

namespace opencl {
namespace kernel {

namespace {

// A floating value written exactly: infinities and NaN by name, the rest as
// a hexadecimal literal (in the "C" locale: its point is a ".").
std::string exactFloating(double v) {
    if (std::isinf(v)) return v > 0 ? "INFINITY" : "(-INFINITY)";
    if (std::isnan(v)) return "NAN";
    char text[64];
    common::formatC(text, sizeof(text), "%a", v);
    return text;
}

}  // namespace

std::string reduceInitText(double re, double im, const char *typeName, bool isComplex) {
    if (isComplex)
        return "((" + std::string(typeName) + ")(" + exactFloating(re) + "," + exactFloating(im) +
               "))";
    return "((" + std::string(typeName) + ")" + exactFloating(re) + ")";
}

const char *reduceOpMacro(ql_op_t op) {
    switch (op) {
        case ql_add_t:
            return "ADD_OP";
        case ql_mul_t:
            return "MUL_OP";
        case ql_and_t:
            return "AND_OP";
        case ql_or_t:
            return "OR_OP";
        case ql_notzero_t:
            return "NOTZERO_OP";
        case ql_min_t:
            return "MIN_OP";
        case ql_max_t:
            return "MAX_OP";
        default:
            return "NO_REDUCTION_OP";
    }
}

}  // namespace kernel
}  // namespace opencl
