// The twelve element types, listed once. Every per-type fact of the core
// (names in error texts, sizes, the type predicates, the groups families
// accept, the dispatch of the function interface) is derived from this
// table; each backend adds only its own columns (its C++ type for a code,
// kernel type names, name letters) in its types.hpp.
#pragma once

#include <ql/defines.h>

#include <cstddef>

namespace common {

enum class TypeCategory { boolean, signedInteger, unsignedInteger, real, complex };

}  // namespace common

// X(code, name in error texts, bytes per element, category, double precision),
// in ql_dtype order. A list of codes for X may also be a family's own list
// (X(f32) X(c32) ...): macros applied to both take the code and `...`.
#define QL_TYPE_TABLE(X)                                    \
    X(f32, "float", 4, real, false)                         \
    X(c32, "complex float", 8, complex, false)              \
    X(f64, "double", 8, real, true)                         \
    X(c64, "complex double", 16, complex, true)             \
    X(b8, "bool", 1, boolean, false)                        \
    X(s32, "int", 4, signedInteger, false)                  \
    X(u32, "unsigned int", 4, unsignedInteger, false)       \
    X(u8, "unsigned char", 1, unsignedInteger, false)       \
    X(s64, "long long", 8, signedInteger, false)            \
    X(u64, "unsigned long long", 8, unsignedInteger, false) \
    X(s16, "short", 2, signedInteger, false)                \
    X(u16, "unsigned short", 2, unsignedInteger, false)

namespace common {

// Whether type is one of the twelve.
constexpr bool isKnownType(ql_dtype type) {
#define QL_KNOWN_CASE_(CODE, ...) \
    case CODE:                    \
        return true;
    switch (type) { QL_TYPE_TABLE(QL_KNOWN_CASE_) }
#undef QL_KNOWN_CASE_
    return false;
}

// The name of type in error texts ("unknown type" outside the twelve).
constexpr const char *dtypeName(ql_dtype type) {
#define QL_NAME_CASE_(CODE, NAME, ...) \
    case CODE:                         \
        return NAME;
    switch (type) { QL_TYPE_TABLE(QL_NAME_CASE_) }
#undef QL_NAME_CASE_
    return "unknown type";
}

// The interface's name of type, as the caller writes it ("f32", "u8";
// "unknown type" outside the twelve).
constexpr const char *dtypeCode(ql_dtype type) {
#define QL_CODE_CASE_(CODE, ...) \
    case CODE:                   \
        return #CODE;
    switch (type) { QL_TYPE_TABLE(QL_CODE_CASE_) }
#undef QL_CODE_CASE_
    return "unknown type";
}

// Bytes per element (0 outside the twelve).
constexpr size_t dtypeSize(ql_dtype type) {
#define QL_SIZE_CASE_(CODE, NAME, BYTES, ...) \
    case CODE:                                \
        return BYTES;
    switch (type) { QL_TYPE_TABLE(QL_SIZE_CASE_) }
#undef QL_SIZE_CASE_
    return 0;
}

// The category of one of the twelve types (boolean outside them).
constexpr TypeCategory dtypeCategory(ql_dtype type) {
#define QL_CATEGORY_CASE_(CODE, NAME, BYTES, CATEGORY, ...) \
    case CODE:                                              \
        return TypeCategory::CATEGORY;
    switch (type) { QL_TYPE_TABLE(QL_CATEGORY_CASE_) }
#undef QL_CATEGORY_CASE_
    return TypeCategory::boolean;
}

// Whether type computes in double precision (f64, c64).
constexpr bool isDoubleType(ql_dtype type) {
#define QL_DOUBLE_CASE_(CODE, NAME, BYTES, CATEGORY, DOUBLE) \
    case CODE:                                               \
        return DOUBLE;
    switch (type) { QL_TYPE_TABLE(QL_DOUBLE_CASE_) }
#undef QL_DOUBLE_CASE_
    return false;
}

constexpr bool isComplexType(ql_dtype type) {
    return isKnownType(type) && dtypeCategory(type) == TypeCategory::complex;
}
constexpr bool isRealFloatingType(ql_dtype type) {
    return isKnownType(type) && dtypeCategory(type) == TypeCategory::real;
}
// f32, c32, f64, c64.
constexpr bool isFloatingType(ql_dtype type) {
    return isComplexType(type) || isRealFloatingType(type);
}
constexpr bool isBoolType(ql_dtype type) {
    return isKnownType(type) && dtypeCategory(type) == TypeCategory::boolean;
}
// The signed and unsigned integer types (not b8).
constexpr bool isIntegerType(ql_dtype type) {
    return isKnownType(type) && (dtypeCategory(type) == TypeCategory::signedInteger ||
                                 dtypeCategory(type) == TypeCategory::unsignedInteger);
}
// f32 and c32.
constexpr bool isSingleType(ql_dtype type) { return isFloatingType(type) && !isDoubleType(type); }

}  // namespace common
