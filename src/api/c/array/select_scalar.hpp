// The scalar of the selection entry points in the element type of their
// array: truncated toward zero for b8 and the integers, saturating at the
// type's range and giving 0 for NaN (where a plain conversion would be
// undefined); as fromDouble converts it for the floating and complex types.
#pragma once

#include "elementwise.hpp"

#include <cmath>
#include <limits>
#include <type_traits>

template <typename T>
T selectScalar(double value) {
    if constexpr (std::is_integral<T>::value) {
        if (std::isnan(value)) return T(0);
        if (value <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (value >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
    }
    return fromDouble<T>(value);
}

// The checks of a scalar form's condition against the array it selects in:
// b8 (ArgumentError for position 1), and the array's number of dimensions
// and extents (DimensionError for position 1, naming ndimsText and
// dimsText).
void checkScalarCondition(const common::ArrayInfo &cinfo, const common::ArrayInfo &info,
                          const char *ndimsText, const char *dimsText);
