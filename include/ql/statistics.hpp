// Statistics of the class interface: whole-array statistics as a host scalar
// of a chosen type, and statistics along one dimension as new arrays.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>

namespace ql {

// Whole-array statistics. A real T takes the real part of the statistic,
// converted by truncation toward zero for the integer types (NaN gives 0, a
// value beyond T's range T's nearest limit); a complex T takes both parts,
// and its imaginary part is 0 for a real array. T is one of the twelve
// element types (char standing for b8); corrcoef and median have no complex T.
template <typename T>
T mean(const array &in);
template <typename T>
T mean(const array &in, const array &weights);
template <typename T>
T var(const array &in, const bool isbiased);
template <typename T>
T var(const array &in, const array &weights);
template <typename T>
T stdev(const array &in);
template <typename T>
T median(const array &in);
// Pearson's coefficient as ql_corrcoef gives it: NaN for a constant input
// (every element equal), exactly 1 or -1 for data on an exact line.
template <typename T>
T corrcoef(const array &X, const array &Y);

// Along dim; a negative dim is the first dimension of extent above 1 (0 when
// there is none), resolved by the data array's extents. dim is read as a
// 32-bit integer.
QL_API array mean(const array &in, const dim_t dim = -1);
QL_API array mean(const array &in, const array &weights, const dim_t dim = -1);
QL_API array var(const array &in, const bool isbiased = false, const dim_t dim = -1);
QL_API array var(const array &in, const array &weights, const dim_t dim = -1);
QL_API array stdev(const array &in, const dim_t dim = -1);
QL_API array median(const array &in, const dim_t dim = -1);

// The covariance of the columns of X and Y (a 1 x M array).
QL_API array cov(const array &X, const array &Y, const bool isbiased = false);

}  // namespace ql
