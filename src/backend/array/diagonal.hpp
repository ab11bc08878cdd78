// Diagonal matrices from columns and diagonals from matrices, both backends.
#pragma once

#include <contract.hpp>

#include <plans/generator_shapes.hpp>

namespace QL_BACKEND {

// For an n x m input: m matrices of side n + |num| (along dimension 2), matrix
// c holding column c on diagonal num and zeros elsewhere.
template <typename T>
Array<T> diagCreate(const Array<T> &in, int num);

// Diagonal num of every matrix of in, one column (of diagonalLength
// elements, which must be at least 1) per matrix.
template <typename T>
Array<T> diagExtract(const Array<T> &in, int num);

namespace kernel {

// Matrix b of out holds column b of in on diagonal num, zeros elsewhere.
template <typename T>
void diagCreate(OutParam<T> out, InParam<T> in, int num);

// Column (k2, k3) of out holds diagonal num of matrix (k2, k3) of in.
template <typename T>
void diagExtract(OutParam<T> out, InParam<T> in, int num);

}  // namespace kernel

}  // namespace QL_BACKEND
