// The scalar of the selection entry points in the element type of their
// array, as ql_constant converts it (fromDouble): truncated toward zero for
// the integers, saturating at the type's range and giving 0 for NaN; 0 or 1
// for b8; rounded for the floating and complex types.
#pragma once

#include "elementwise.hpp"

template <typename T>
T selectScalar(double value) {
    return fromDouble<T>(value);
}

// The checks of a scalar form's condition against the array it selects in:
// b8 (ArgumentError for position 1), and the array's number of dimensions
// and extents (DimensionError for position 1, naming ndimsText and
// dimsText).
void checkScalarCondition(const common::ArrayInfo &cinfo, const common::ArrayInfo &info,
                          const char *ndimsText, const char *dimsText);
