// What the constant and generator entry points share with the rest of the
// interface layer: the conversion of a double into an element type and the
// pending constant array built from it.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

// value converted to T as ql_constant stores it: floating types round,
// complex types take it as the real part (imaginary part 0), integer types
// truncate toward zero (u64 up to below 2^64), saturating at the type's
// limits, NaN giving 0; b8 is 1 where the value truncated toward zero is
// non-zero (NaN included) and 0 elsewhere, as ql_cast converts into b8. Every
// double has a defined result.
template <typename T>
T elementFromDouble(double value);

// A pending array of dims whose every element is value converted as above:
// one scalar leaf, no buffer and no kernel until it is needed. dims are those
// of an existing array, so dims without elements give an empty constant.
template <typename T>
detail::Array<T> constantArray(const ql::dim4 &dims, double value);
