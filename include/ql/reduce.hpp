// Reductions of the class interface: whole-array reductions to one host
// scalar of a chosen type, and reductions along one dimension.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// Whole-array reductions; a real T takes the real part (truncated toward
// zero for integer types), a complex T both parts. sum, product, min, max,
// count and mul exist for the scalar types but bool; allTrue and anyTrue
// for all fifteen (bool: true when the result is not 0).
template <typename T>
T sum(const array &in);
template <typename T>
T sum(const array &in, const double nanval);
template <typename T>
T product(const array &in);
template <typename T>
T product(const array &in, const double nanval);
template <typename T>
T min(const array &in);
template <typename T>
T max(const array &in);
template <typename T>
T count(const array &in);
template <typename T>
T allTrue(const array &in);
template <typename T>
T anyTrue(const array &in);
template <typename T>
T alltrue(const array &in);
template <typename T>
T anytrue(const array &in);
template <typename T>
T mul(const array &in);

// The largest or smallest element through val and its linear position
// through idx; val is written only when the call succeeds. For the ten
// element types without the 64-bit integers.
template <typename T>
void max(T *val, unsigned *idx, const array &in);
template <typename T>
void min(T *val, unsigned *idx, const array &in);

// Along dim; a negative dim is the first dimension of extent above 1 (0 when
// there is none). The NaN forms pass dim unchanged. A dimension at or beyond
// the array's gives an array on the input's data.
QL_API array sum(const array &in, const int dim = -1);
QL_API array sum(const array &in, const int dim, const double nanval);
QL_API array product(const array &in, const int dim = -1);
QL_API array product(const array &in, const int dim, const double nanval);
QL_API array min(const array &in, const int dim = -1);
QL_API array max(const array &in, const int dim = -1);
QL_API array count(const array &in, const int dim = -1);
QL_API array allTrue(const array &in, const int dim = -1);
QL_API array anyTrue(const array &in, const int dim = -1);
QL_API array alltrue(const array &in, const int dim = -1);
QL_API array anytrue(const array &in, const int dim = -1);
QL_API array mul(const array &in, const int dim = -1);

// The maxima or minima along dim and their positions along it (u32). Both
// outputs change only when the call succeeds. At or beyond the array's
// dimensions the values are the input and every position is 0.
QL_API void max(array &val, array &idx, const array &in, const int dim = -1);
QL_API void min(array &val, array &idx, const array &in, const int dim = -1);

}  // namespace ql
