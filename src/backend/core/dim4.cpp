/*
 * Implements arithmetic on shapes of four extents and works out how many elements an index
 * sequence selects from a dimension. The dimension count rests on the element count, so both treat
 * empty and oversized shapes alike. For a sequence, calcDim settles whole-dimension spans and
 * bounds counted from the end, checks the other bounds against the extent, and leaves the counting
 * to seqElements.
 */
#include <ql/dim4.hpp>

#include "c_locale.hpp"
#include "err_common.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace ql {

// All extents are zero, so a default shape is empty, not a single element.
dim4::dim4() : dims{0, 0, 0, 0} {}

dim4::dim4(dim_t first, dim_t second, dim_t third, dim_t fourth)
    : dims{first, second, third, fourth} {}

dim4::dim4(const dim4 &other) : dims{other.dims[0], other.dims[1], other.dims[2], other.dims[3]} {}

// Extents not given stay 1, which leaves the element count unchanged; those past the fourth are
// ignored.
dim4::dim4(const unsigned ndims, const dim_t *const in) : dims{1, 1, 1, 1} {
    for (unsigned i = 0; i < ndims && i < 4; i++) dims[i] = in[i];
}

dim4 &dim4::operator=(const dim4 &other) {
    for (int i = 0; i < 4; i++) dims[i] = other.dims[i];
    return *this;
}

dim_t dim4::elements() const {
    // An empty shape has no elements even where the product of its other
    // extents would overflow. A shape formed inside the library can have a
    // count past 64 bits (a sum along an empty dimension gives extent 1 where
    // there was 0): refused, never wrapped.
    for (dim_t d : dims)
        if (d == 0) return 0;
    dim_t n = 1;
    for (dim_t d : dims)
        if (__builtin_mul_overflow(n, d, &n))
            QL_ERROR("Array dimensions are too large: their element count overflows",
                     QL_ERR_INVALID_SIZE);
    return n;
}
// The cast selects the const overload; without it this function would call itself for ever.
dim_t dim4::elements() { return static_cast<const dim4 &>(*this).elements(); }

// The position of the last extent that is not 1, so {1, 5, 1, 1} has 2 dimensions. An empty shape
// has 0 and a single element 1; a count that overflows throws from elements().
dim_t dim4::ndims() const {
    const dim_t n = elements();
    if (n == 0) return 0;
    if (n == 1) return 1;
    if (dims[3] != 1) return 4;
    if (dims[2] != 1) return 3;
    if (dims[1] != 1) return 2;
    return 1;
}
dim_t dim4::ndims() { return static_cast<const dim4 &>(*this).ndims(); }

bool dim4::operator==(const dim4 &other) const {
    for (int i = 0; i < 4; i++)
        if (dims[i] != other.dims[i]) return false;
    return true;
}

bool dim4::operator!=(const dim4 &other) const { return !(*this == other); }

dim4 &dim4::operator*=(const dim4 &other) {
    for (int i = 0; i < 4; i++) dims[i] *= other.dims[i];
    return *this;
}

dim4 &dim4::operator+=(const dim4 &other) {
    for (int i = 0; i < 4; i++) dims[i] += other.dims[i];
    return *this;
}

dim4 &dim4::operator-=(const dim4 &other) {
    for (int i = 0; i < 4; i++) dims[i] -= other.dims[i];
    return *this;
}

// The index is not checked: dim must be below 4.
dim_t &dim4::operator[](const unsigned dim) { return dims[dim]; }
const dim_t &dim4::operator[](const unsigned dim) const { return dims[dim]; }

dim4 operator+(const dim4 &first, const dim4 &second) {
    dim4 out(first);
    out += second;
    return out;
}

dim4 operator-(const dim4 &first, const dim4 &second) {
    dim4 out(first);
    out -= second;
    return out;
}

dim4 operator*(const dim4 &first, const dim4 &second) {
    dim4 out(first);
    out *= second;
    return out;
}

bool isSpan(const ql_seq &seq) { return seq.step == 0 && seq.begin == 1 && seq.end == 1; }

// Counts both ends: 0 to 9 by 2 gives 4.5 + 1 = 5.5, cut to 5 elements (0, 2, 4, 6, 8). A bound
// that the step does not land on is thus never passed.
std::uint64_t seqElements(const ql_seq &seq) {
    double q;
    if (seq.step > DBL_MIN) {
        q = (seq.end - seq.begin) / std::fabs(seq.step);
    } else if (seq.step < -DBL_MIN) {
        q = (seq.begin - seq.end) / std::fabs(seq.step);
    } else {
        // A step of zero, or NaN, fails both comparisons and has no finite count.
        return std::numeric_limits<std::uint64_t>::max();
    }
    const double n = q + 1;
    // Truncation toward zero; a count below zero or NaN selects nothing.
    if (!(n > 0)) return 0;
    // The constant is 2^64, the first double too large for the result type; converting it or
    // anything above would be undefined.
    if (n >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n);
}

namespace {

// A sequence bound to 17 significant digits: 20 and 2.5 as the caller
// wrote them, 0.1 as 0.10000000000000001, with a "." in any locale.
std::string boundText(double bound) {
    // The longest text has 24 characters (sign, 17 digits, point and an exponent such as e-308),
    // so it fits with its terminator.
    char text[32];
    common::formatC(text, sizeof text, "%.17g", bound);
    return text;
}

// "extent 10 (indices 0 to 9)", the indices that exist in a dimension.
std::string extentText(dim_t extent) {
    const std::string text = "extent " + std::to_string(extent);
    // Without this case an extent of 0 would read "indices 0 to -1".
    if (extent <= 0) return text + " (it has no indices)";
    return text + " (indices 0 to " + std::to_string(extent - 1) + ")";
}

}  // namespace

dim_t calcDim(const ql_seq &seq, const dim_t &parentDim) {
    if (isSpan(seq)) return parentDim;
    // A bound of -1 or less counts from the end: on an extent of 10, -3 to -1 becomes 7 to 9,
    // which is 3 elements at step 1. A bound that is not negative stays as given.
    if (seq.begin <= -1 || seq.end <= -1) {
        ql_seq fixed = seq;
        if (fixed.begin < 0) fixed.begin += static_cast<double>(parentDim);
        if (fixed.end < 0) fixed.end += static_cast<double>(parentDim);
        return static_cast<dim_t>(seqElements(fixed));
    }
    // An empty dimension refuses every sequence that gets here, since no begin passes both halves
    // of the test; a span has already returned its extent of 0.
    QL_DIM_ASSERT_SAY(1, seq.begin >= -DBL_MIN && seq.begin < parentDim,
                      "Index " + boundText(seq.begin) + " is out of range for a dimension of " +
                          extentText(parentDim));
    QL_DIM_ASSERT_SAY(1, seq.end < parentDim,
                      "The sequence ends at " + boundText(seq.end) +
                          ", past the end of a dimension of " + extentText(parentDim));
    return static_cast<dim_t>(seqElements(seq));
}

}  // namespace ql
