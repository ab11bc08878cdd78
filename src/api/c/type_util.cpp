// Type promotion of the element-wise entry points.
#include "type_util.hpp"

#include "handle.hpp"

ql_dtype promoteType(const ql_dtype lhs, const ql_dtype rhs) {
    if (lhs == rhs) return lhs;
    const auto either = [&](ql_dtype t) { return lhs == t || rhs == t; };
    if (either(c64)) return c64;
    if (either(c32)) return either(f64) ? c64 : c32;
    // The floating types, then the integers from the widest down; of one
    // width the unsigned type wins.
    static const ql_dtype ranking[] = {f64, f32, u64, s64, u32, s32, u16, s16, u8};
    for (const ql_dtype t : ranking) {
        if (either(t)) return t;
    }
    return f32;
}

ql_dtype promoteType(const ql_array lhs, const ql_array rhs) {
    const ql_dtype ltype = getInfo(lhs).getType();
    const ql_dtype rtype = getInfo(rhs).getType();
    return promoteType(ltype, rtype);
}

void refuseTypeMismatch(const ql_dtype lhs, const ql_dtype rhs) {
    const auto name = [](ql_dtype type) {
        return common::isKnownType(type) ? std::string(common::dtypeCode(type))
                                         : "an unknown type (" + std::to_string(type) + ")";
    };
    QL_ERROR("Type mismatch inputs\nThe inputs are " + name(lhs) + " and " + name(rhs) +
                 "; both must have one type: convert one with ql_cast",
             QL_ERR_TYPE_MISMATCH);
}
