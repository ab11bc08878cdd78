// The shape rules of the generators and derived arrays, shared by both
// backends and the interface layer: what each result's extents are and which
// arguments have no result.
#pragma once

#include <core/err_common.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <algorithm>

namespace common {

// Elements of diagonal num (above the main one for num > 0, below it for
// num < 0) of a rows x cols matrix; 0 or less when it lies wholly outside.
inline dim_t diagonalLength(dim_t rows, dim_t cols, int num) {
    const dim_t k = num;
    return std::min(rows + std::min<dim_t>(k, 0), cols - std::max<dim_t>(k, 0));
}

// The extents of the matrices made from the columns of an array of dims:
// one of side rows + |num| per column.
inline ql::dim4 diagCreateDims(const ql::dim4 &dims, int num) {
    const dim_t side = dims[0] + (num < 0 ? -dim_t(num) : dim_t(num));
    return ql::dim4(side, side, dims[1], 1);
}

// The extents of the diagonals num of the matrices of an array of dims; a
// diagonal outside the matrices throws QlError 202.
inline ql::dim4 diagExtractDims(const ql::dim4 &dims, int num) {
    const dim_t length = diagonalLength(dims[0], dims[1], num);
    if (length <= 0) QL_ERROR("Diagonal outside the matrix", QL_ERR_INVALID_ARGUMENT);
    return ql::dim4(length, 1, dims[2], dims[3]);
}

// The dimension of a range: a negative one counts as 0, one above 3 throws
// QlError 202 "Invalid rep selection".
inline int rangeDimension(int seq_dim) {
    if (seq_dim > 3) QL_ERROR("Invalid rep selection", QL_ERR_INVALID_ARGUMENT);
    return seq_dim < 0 ? 0 : seq_dim;
}

// The extents of an iota: the shape times the tiles, extent by extent.
inline ql::dim4 iotaDims(const ql::dim4 &dims, const ql::dim4 &tiles) {
    ql::dim4 out = dims;
    out *= tiles;
    return out;
}

// The extents of a first (isDiff2 false) or second difference along dim of
// an array of dims. A dim outside 0..3 throws QlError 202; an input or a
// result without elements throws QlError 203 "Elements are 0".
inline ql::dim4 differenceDims(const ql::dim4 &dims, int dim, bool isDiff2) {
    if (dim < 0 || dim > 3) QL_ERROR("Invalid dimension", QL_ERR_INVALID_ARGUMENT);
    ql::dim4 out = dims;
    out[dim] -= isDiff2 ? 2 : 1;
    if (dims.elements() == 0 || out[dim] <= 0 || out.elements() == 0)
        QL_ERROR("Elements are 0", QL_ERR_INVALID_SIZE);
    return out;
}

}  // namespace common
