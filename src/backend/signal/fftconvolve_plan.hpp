// The shape rules of convolution through the frequency domain, apart from
// any device: the packed half length of a real signal row, the extents of
// the two work buffers of the packed road, the transform extents of the
// generic road and the window of the full convolution a result keeps. All
// arithmetic is in 64-bit integers. Pure functions, written once for both
// libraries and tested on the host.
#pragma once

#include <signal/convolve_plan.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

namespace convplan {

// The smallest power of two not below n (1 for n below 2).
inline dim_t nextPow2(dim_t n) {
    dim_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// The number of complex elements that hold a real row of s0 samples, two
// samples per element: the first half in the real parts, the second half in
// the imaginary parts (half of s0, rounded up).
inline dim_t packedHalf(dim_t s0) { return (s0 + 1) / 2; }

// The extents of the work buffer of one operand on the packed road: along
// dimension 0 the power of two that holds the linear convolution of half a
// signal row with the filter, along the other convolved dimensions that of
// the full linear convolution, along the batch dimensions the own operand's
// extents (own is the signal's or the filter's dims).
inline ql::dim4 packedDims(int baseDim, const ql::dim4 &s, const ql::dim4 &f, const ql::dim4 &own) {
    ql::dim4 p = own;
    p[0] = nextPow2(packedHalf(s[0]) + f[0] - 1);
    for (int i = 1; i < baseDim; i++) p[i] = nextPow2(s[i] + f[i] - 1);
    return p;
}

// The points of one transform: the product of the convolved extents.
inline dim_t transformPoints(int baseDim, const ql::dim4 &p) {
    dim_t n = 1;
    for (int i = 0; i < baseDim; i++) n *= p[i];
    return n;
}

// The extents of the product of the generic road: a power of two of the
// full linear convolution along each convolved dimension, the larger of the
// two operands' extents along each batch dimension.
inline ql::dim4 genericTransformDims(int baseDim, const ql::dim4 &s, const ql::dim4 &f) {
    ql::dim4 p;
    for (int i = 0; i < 4; i++)
        p[i] = i < baseDim ? nextPow2(s[i] + f[i] - 1) : (s[i] > f[i] ? s[i] : f[i]);
    return p;
}

// An operand's padded extents on the generic road: the transform extents
// along the convolved dimensions, its own along the batch dimensions.
inline ql::dim4 genericPadDims(int baseDim, const ql::dim4 &own, const ql::dim4 &p) {
    ql::dim4 d = own;
    for (int i = 0; i < baseDim; i++) d[i] = p[i];
    return d;
}

// The extents of a convolution through the frequency domain: along each
// convolved dimension s + f - 1 with expand, s without; along each batch
// dimension the larger of the two (broadcasting included).
inline ql::dim4 frequencyOutputDims(int baseDim, bool expand, const ql::dim4 &s,
                                    const ql::dim4 &f) {
    ql::dim4 o;
    for (int i = 0; i < 4; i++) {
        if (i < baseDim)
            o[i] = expand ? s[i] + f[i] - 1 : s[i];
        else
            o[i] = s[i] > f[i] ? s[i] : f[i];
    }
    return o;
}

// The first sample of the full convolution a result keeps along a
// convolved dimension: 0 with expand, floor(f / 2) without.
inline dim_t windowStart(bool expand, dim_t f) { return expand ? 0 : f / 2; }

}  // namespace convplan
