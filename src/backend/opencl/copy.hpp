// Copies of OpenCL arrays: dense duplication, reading an array back to the
// host (declared with the array), copying into an existing array or view with
// element-type conversion, padded or cropped converting copies with a fill
// value and a scale factor, and scaling in place. Also opencl::scalar, the one
// conversion of a double into an element value that every subsystem uses.
#pragma once

#include "Array.hpp"
#include "types.hpp"

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace opencl {

// v truncated toward zero as a signed 64-bit value; NaN gives 0 and values
// beyond the range saturate, so no conversion has undefined behaviour.
inline std::int64_t truncateToInt64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

// One element value of T from a double: floating types round to nearest,
// complex types take it as the real part with imaginary part 0, integers are
// truncated toward zero (as a signed 64-bit value) and cut to their width, so
// -1 becomes the largest value of an unsigned type. uintl converts values from
// 2^63 up to 2^64 exactly.
template <typename T>
T scalar(double v) {
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return static_cast<T>(v);
    } else if constexpr (isComplexType<T>()) {
        using Part = std::remove_reference_t<decltype(T{}.s[0])>;
        T c;
        c.s[0] = static_cast<Part>(v);
        c.s[1] = Part(0);
        return c;
    } else if constexpr (std::is_same_v<T, uintl>) {
        constexpr double two63 = 9223372036854775808.0;
        if (v >= two63) {
            if (v >= 2 * two63) return std::numeric_limits<uintl>::max();
            return static_cast<uintl>(truncateToInt64(v - two63)) + (uintl(1) << 63);
        }
        return static_cast<uintl>(truncateToInt64(v));
    } else {
        return static_cast<T>(truncateToInt64(v));
    }
}

// A new ready owner array with the elements of in in dense order; a linear
// input is copied device to device, any other through the strided kernel.
template <typename T>
Array<T> copyArray(const Array<T> &in);

// Writes in into the existing array or view out, element by element, each
// converted to outType. With equal dims every element of out comes from in;
// otherwise the overlap is copied by index and the rest of out becomes 0.
// Dense same-type arrays of equal element count are copied in flat order.
// Complex to real pairs are refused (SupportError).
template <typename inType, typename outType>
void copyArray(Array<outType> &out, const Array<inType> &in);

// A new compact array of dims: the input element at the same coordinates
// times factor, converted to outType, where the coordinates lie inside in;
// default_value elsewhere. Pads or crops at the high end of each dimension.
template <typename inType, typename outType>
Array<outType> padArray(const Array<inType> &in, const ql::dim4 &dims, outType default_value,
                        double factor);

// Multiplies every element of arr (of a view: the view's elements) by factor,
// in its own buffer; every array sharing the buffer sees the change.
template <typename T>
void scaleArrayInPlace(Array<T> &arr, double factor);

}  // namespace opencl
