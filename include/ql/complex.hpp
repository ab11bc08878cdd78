// The complex scalar types of the class interface: one element of a c32 or
// c64 array, with the small host arithmetic the library exports for them.
#pragma once

#include <ql/defines.h>

#include <iosfwd>

namespace ql {

// Single precision, laid out as one c32 element: real part first.
struct QL_API ql_cfloat {
    float real;
    float imag;
    constexpr ql_cfloat(float re = 0.0f, float im = 0.0f) : real(re), imag(im) {}
};

// Double precision, laid out as one c64 element: real part first.
struct QL_API ql_cdouble {
    double real;
    double imag;
    constexpr ql_cdouble(double re = 0.0, double im = 0.0) : real(re), imag(im) {}
};

QL_API float real(ql_cfloat val);
QL_API double real(ql_cdouble val);
QL_API float imag(ql_cfloat val);
QL_API double imag(ql_cdouble val);

// The magnitude, computed without overflow or underflow for finite parts.
QL_API float abs(const ql_cfloat &val);
QL_API double abs(const ql_cdouble &val);

// The conjugate; the imaginary part's sign bit is flipped (0 becomes -0).
QL_API ql_cfloat conj(const ql_cfloat &val);
QL_API ql_cdouble conj(const ql_cdouble &val);

// Arithmetic in the working precision of the result. A double next to a
// ql_cfloat is rounded to single precision first; a ql_cfloat next to a
// ql_cdouble is widened. Division by zero gives (NaN, NaN).
#define QL_COMPLEX_OPERATOR(OP)                                                  \
    QL_API ql_cfloat operator OP(const ql_cfloat &lhs, const ql_cfloat &rhs);    \
    QL_API ql_cdouble operator OP(const ql_cdouble &lhs, const ql_cdouble &rhs); \
    QL_API ql_cdouble operator OP(const ql_cdouble &lhs, const ql_cfloat &rhs);  \
    QL_API ql_cdouble operator OP(const ql_cfloat &lhs, const ql_cdouble &rhs);  \
    QL_API ql_cfloat operator OP(const double &lhs, const ql_cfloat &rhs);       \
    QL_API ql_cfloat operator OP(const ql_cfloat &lhs, const double &rhs);       \
    QL_API ql_cdouble operator OP(const double &lhs, const ql_cdouble &rhs);     \
    QL_API ql_cdouble operator OP(const ql_cdouble &lhs, const double &rhs);
QL_COMPLEX_OPERATOR(+)
QL_COMPLEX_OPERATOR(-)
QL_COMPLEX_OPERATOR(*)
QL_COMPLEX_OPERATOR(/)
#undef QL_COMPLEX_OPERATOR

// Both parts compare equal (a NaN part never does).
QL_API bool operator==(const ql_cfloat &lhs, const ql_cfloat &rhs);
QL_API bool operator==(const ql_cdouble &lhs, const ql_cdouble &rhs);
QL_API bool operator!=(const ql_cfloat &lhs, const ql_cfloat &rhs);
QL_API bool operator!=(const ql_cdouble &lhs, const ql_cdouble &rhs);

// "(re, im)" for ql_cfloat, "(re im)" for ql_cdouble, with the stream's flags.
QL_API std::ostream &operator<<(std::ostream &os, const ql_cfloat &val);
QL_API std::ostream &operator<<(std::ostream &os, const ql_cdouble &val);

// Reads a character, the real part, a character, the imaginary part and a
// character; the characters themselves are not checked.
QL_API std::istream &operator>>(std::istream &is, ql_cfloat &val);
QL_API std::istream &operator>>(std::istream &is, ql_cdouble &val);

}  // namespace ql
