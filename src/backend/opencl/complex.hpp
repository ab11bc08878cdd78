// Host arithmetic on the OpenCL complex types (cl_float2, cl_double2), which
// have none of their own. Comparisons are ordered IEEE comparisons of both
// parts, so a value with a NaN part equals nothing, itself included.
#pragma once

#include "types.hpp"

#include <cmath>

namespace opencl {

template <typename C>
struct ComplexPart;
template <>
struct ComplexPart<cfloat> {
    using type = float;
};
template <>
struct ComplexPart<cdouble> {
    using type = double;
};

template <typename C>
C complexFromReal(double x) {
    using R = typename ComplexPart<C>::type;
    C c;
    c.s[0] = static_cast<R>(x);
    c.s[1] = 0;
    return c;
}

template <typename C>
typename ComplexPart<C>::type realPart(const C &a) {
    return a.s[0];
}

template <typename C>
typename ComplexPart<C>::type imagPart(const C &a) {
    return a.s[1];
}

template <typename C>
bool complexEquals(const C &a, const C &b) {
    return a.s[0] == b.s[0] && a.s[1] == b.s[1];
}

template <typename C>
bool complexNotEquals(const C &a, const C &b) {
    return !complexEquals(a, b);
}

template <typename C>
C multiplyComplex(const C &a, const C &b) {
    C c;
    c.s[0] = a.s[0] * b.s[0] - a.s[1] * b.s[1];
    c.s[1] = a.s[0] * b.s[1] + a.s[1] * b.s[0];
    return c;
}

template <typename C>
C addComplex(const C &a, const C &b) {
    C c;
    c.s[0] = a.s[0] + b.s[0];
    c.s[1] = a.s[1] + b.s[1];
    return c;
}

// No scaling: parts beyond the square root of the largest value overflow.
template <typename C>
typename ComplexPart<C>::type complexMagnitude(const C &a) {
    return std::sqrt(a.s[0] * a.s[0] + a.s[1] * a.s[1]);
}

// Divides in double and rounds once to the part type.
template <typename C>
C divideComplexByReal(const C &a, double d) {
    using R = typename ComplexPart<C>::type;
    C c;
    c.s[0] = static_cast<R>(static_cast<double>(a.s[0]) / d);
    c.s[1] = static_cast<R>(static_cast<double>(a.s[1]) / d);
    return c;
}

}  // namespace opencl
