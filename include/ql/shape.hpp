// Shape and data-movement free functions of the class interface.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// All elements as one column, in storage order.
QL_API array flat(const array &in);
// Reversed along dim; a dimension beyond the array's shares its data.
QL_API array flip(const array &in, const unsigned dim);
// The arrays one after the other along dim.
QL_API array join(const int dim, const array &first, const array &second);
QL_API array join(const int dim, const array &first, const array &second, const array &third);
QL_API array join(const int dim, const array &first, const array &second, const array &third,
                  const array &fourth);
// The same elements in storage order under new extents (missing ones 1).
QL_API array moddims(const array &in, const unsigned ndims, const dim_t *const dims);
QL_API array moddims(const array &in, const dim4 &dims);
QL_API array moddims(const array &in, const dim_t d0, const dim_t d1 = 1, const dim_t d2 = 1,
                     const dim_t d3 = 1);
// Dimension 0 of the result is dimension x of the input, and so on.
QL_API array reorder(const array &in, const unsigned x, const unsigned y = 1, const unsigned z = 2,
                     const unsigned w = 3);
// Circular shift by the amounts along each dimension.
QL_API array shift(const array &in, const int x, const int y = 0, const int z = 0, const int w = 0);
// The array repeated along the four dimensions.
QL_API array tile(const array &in, const unsigned x, const unsigned y = 1, const unsigned z = 1,
                  const unsigned w = 1);
QL_API array tile(const array &in, const dim4 &dims);
// a's element where cond is true, b's where it is false.
QL_API array select(const array &cond, const array &a, const array &b);
QL_API array select(const array &cond, const array &a, const double &b);
QL_API array select(const array &cond, const double &a, const array &b);
// In place: where cond is false, a's element becomes b's. On an array made
// from an indexed region this writes into the region's parent.
QL_API void replace(array &a, const array &cond, const array &b);
QL_API void replace(array &a, const array &cond, const double &b);
// The (conjugate) transpose of every matrix.
QL_API array transpose(const array &in, const bool conjugate = false);
// In place; on an array made from an indexed region it writes into the
// region's parent.
QL_API void transposeInPlace(array &in, const bool conjugate = false);

}  // namespace ql
