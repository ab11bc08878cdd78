// What the linear-algebra entry points share: their element types and the
// batch rule.
#pragma once

#include "enum_arg.hpp"
#include "handle.hpp"

#include <linalg/linalg.hpp>
#include <linalg/linalg_types.hpp>

#include <ql/linalg.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace linalg {

// f32, c32, f64 and c64.
using Types = QL_TYPE_LIST(QL_LAPACK_TYPES);

// Whether the array holds more than one matrix: more than two dimensions,
// or, for an array without elements, an extent other than 1 past the
// second (an empty batch, which no routine could read as one matrix).
inline bool isBatch(const common::ArrayInfo &info) {
    return info.dims()[2] != 1 || info.dims()[3] != 1;
}

// The same for a vector: an extent other than 1 past the first.
inline bool isVectorBatch(const common::ArrayInfo &info) {
    return info.dims()[1] != 1 || isBatch(info);
}

// Matrices only: the factorizations refuse a batch with QlError 207 and the
// operation's text.
inline void refuseBatch(const common::ArrayInfo &info, const char *message) {
    if (isBatch(info)) QL_ERROR(message, QL_ERR_INVALID_BATCH);
}

// The detail of a refused non-square matrix: its shape.
inline std::string notSquare(const common::ArrayInfo &info) {
    return "The matrix is " + common::shapeText(info.dims()) + "; it must be square";
}

// The detail of a system whose sides have different row counts.
inline std::string rowsDiffer(const ql::dim4 &adims, const ql::dim4 &bdims) {
    return "The matrix is " + common::shapeText(adims) + " and the right-hand side " +
           common::shapeText(bdims) + ": their row counts " + std::to_string(adims[0]) + " and " +
           std::to_string(bdims[0]) + " differ";
}

// The one text that the determinant, inverse, norm, rank and solve entries
// give for a batch.
constexpr const char *kSolveBatch = "solve can not be used in batch mode";

}  // namespace linalg
