// Generated arrays, diagonals, triangles, differences and the random seed of
// the class interface.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// Every d0 x d1 matrix an identity matrix.
QL_API array identity(const dim4 &dims, const ql_dtype ty = f32);
QL_API array identity(const dim_t d0, const ql_dtype ty = f32);
QL_API array identity(const dim_t d0, const dim_t d1, const ql_dtype ty = f32);
QL_API array identity(const dim_t d0, const dim_t d1, const dim_t d2, const ql_dtype ty = f32);
QL_API array identity(const dim_t d0, const dim_t d1, const dim_t d2, const dim_t d3,
                      const ql_dtype ty = f32);

// The linear index within dims, repeated over tile_dims.
QL_API array iota(const dim4 &dims, const dim4 &tile_dims = dim4(1, 1, 1, 1),
                  const ql_dtype ty = f32);

// Every element its index along seq_dim (negative: dimension 0).
QL_API array range(const dim4 &dims, const int seq_dim = -1, const ql_dtype ty = f32);
QL_API array range(const dim_t d0, const dim_t d1 = 1, const dim_t d2 = 1, const dim_t d3 = 1,
                   const int seq_dim = -1, const ql_dtype ty = f32);

// Uniform and standard normal random values.
QL_API array randu(const dim4 &dims, const ql_dtype ty = f32);
QL_API array randu(const dim_t d0, const ql_dtype ty = f32);
QL_API array randu(const dim_t d0, const dim_t d1, const ql_dtype ty = f32);
QL_API array randu(const dim_t d0, const dim_t d1, const dim_t d2, const ql_dtype ty = f32);
QL_API array randu(const dim_t d0, const dim_t d1, const dim_t d2, const dim_t d3,
                   const ql_dtype ty = f32);
QL_API array randn(const dim4 &dims, const ql_dtype ty = f32);
QL_API array randn(const dim_t d0, const ql_dtype ty = f32);
QL_API array randn(const dim_t d0, const dim_t d1, const ql_dtype ty = f32);
QL_API array randn(const dim_t d0, const dim_t d1, const dim_t d2, const ql_dtype ty = f32);
QL_API array randn(const dim_t d0, const dim_t d1, const dim_t d2, const dim_t d3,
                   const ql_dtype ty = f32);

// The seed of the active device's random numbers.
QL_API void setSeed(const unsigned long long seed);
QL_API unsigned long long getSeed();

// Diagonal num of every matrix as a column (extract), or a matrix per column
// with the column on diagonal num (create).
QL_API array diag(const array &in, const int num = 0, const bool extract = true);
// The lower or upper triangle of every matrix, optionally with a unit diagonal.
QL_API array lower(const array &in, bool is_unit_diag = false);
QL_API array upper(const array &in, bool is_unit_diag = false);
// First and second differences along dim.
QL_API array diff1(const array &in, const int dim = 0);
QL_API array diff2(const array &in, const int dim = 0);

}  // namespace ql
