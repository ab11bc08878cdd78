// The length of one diagonal of a matrix, shared by both backends and the
// interface layer.
#pragma once

#include <ql/defines.h>

#include <algorithm>

// Elements of diagonal num (above the main one for num > 0, below it for
// num < 0) of a rows x cols matrix; 0 or less when it lies wholly outside.
inline dim_t diagonalLength(dim_t rows, dim_t cols, int num) {
    const dim_t k = num;
    return std::min(rows + std::min<dim_t>(k, 0), cols - std::max<dim_t>(k, 0));
}
