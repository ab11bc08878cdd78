// The host rules the corner detectors of both backends follow: the feature
// budgets, the border bands that decide whether an image has any pixel to
// test (no launch is made when it has none), the arc table of the segment
// test, the Harris window and its candidate capacity. They include no
// backend, so test/core checks them on the host.
#pragma once

#include <ql/defines.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vision {

// The kernels index pixels in 32 bits: a plane of 2^32 pixels or more is
// refused.
inline bool planeFitsIndices(dim_t d0, dim_t d1) { return d0 * d1 < (dim_t(1) << 32); }

// The segment test reads a circle of radius 3 around each pixel: a border
// narrower than 3 would test pixels whose circle leaves the image, so the
// detector never searches closer than 3 to a side.
constexpr unsigned kFastRadius = 3;
inline unsigned fastEdge(unsigned edge) { return std::max(edge, kFastRadius); }

// The most corners FAST returns: ceil(ratio * d0 * d1), in single precision,
// the low 32 bits of the integer.
inline unsigned fastBudget(dim_t d0, dim_t d1, float ratio) {
    const float product = static_cast<float>(d0 * d1) * ratio;
    return static_cast<unsigned>(static_cast<std::int64_t>(std::ceil(product)));
}

// FAST reports corners at i in [edge + 2, d0 - edge - 2] (and the same along
// dimension 1), so an extent below 2 * edge + 4 has none.
inline bool fastHasCandidates(dim_t d0, dim_t d1, unsigned edge) {
    const dim_t need = 2 * dim_t(edge) + 4;
    return d0 >= need && d1 >= need;
}

// The length of the longest circular run of set bits of the 16-bit mask m,
// when it is at least 9; 0 otherwise.
inline unsigned char fastArcRun(unsigned m) {
    m &= 0xFFFFu;
    if (m == 0xFFFFu) return 16;
    unsigned best = 0, run = 0;
    // Two turns around the circle count each run that wraps from bit 15 to
    // bit 0 once in full.
    for (unsigned k = 0; k < 32; ++k) {
        if (m >> (k & 15u) & 1u) {
            run = std::min(run + 1, 16u);
            best = std::max(best, run);
        } else {
            run = 0;
        }
    }
    return static_cast<unsigned char>(best >= 9 ? best : 0);
}

// The most corners SUSAN returns: the element count in single precision
// times ratio, truncated.
inline unsigned susanBudget(dim_t elements, float ratio) {
    return static_cast<unsigned>(static_cast<float>(elements) * ratio);
}

// SUSAN computes responses at [edge, d - edge) and reports corners at
// [edge + 1, d - edge - 2]: an extent below 2 * edge + 3 has none.
inline bool susanHasCandidates(dim_t d0, dim_t d1, unsigned edge) {
    const dim_t need = 2 * dim_t(edge) + 3;
    return d0 >= need && d1 >= need;
}

// The Harris window length: block_size when given, else the largest odd
// integer not above floor(6 * sigma).
inline unsigned harrisFilterLength(unsigned blockSize, float sigma) {
    if (blockSize != 0) return blockSize;
    const unsigned len = static_cast<unsigned>(sigma * 6.0f);
    return len % 2 == 0 ? len - 1 : len;
}

// Responses are computed border = len / 2 + 1 pixels in from every side and
// corners looked for one pixel further in.
inline unsigned harrisBorder(unsigned filterLen) { return filterLen / 2 + 1; }

inline bool harrisHasCandidates(dim_t d0, dim_t d1, unsigned border) {
    const dim_t need = 2 * dim_t(border) + 3;
    return d0 >= need && d1 >= need;
}

// The Harris candidate capacity: floor(0.2 * N) in single precision.
inline unsigned harrisCornerLimit(dim_t elements) {
    return static_cast<unsigned>(static_cast<float>(elements) * 0.2f);
}

// The number of corners Harris returns out of found candidates (of which at
// most limit are stored): min(found, limit), and at most maxCorners when that
// is above 0.
inline unsigned harrisCount(unsigned found, unsigned limit, unsigned maxCorners) {
    const unsigned n = std::min(found, limit);
    return maxCorners > 0 ? std::min(maxCorners, n) : n;
}

// The smoothing window of length len: Gaussian with sigma (0.25 * len when
// sigma is not positive), tap i at offset i - (len - 1) / 2, normalised to
// sum 1 in T.
template <typename T>
void gaussianCoefficients(T *out, int len, double sigma) {
    if (!(sigma > 0)) sigma = 0.25 * len;
    const int centre = (len - 1) / 2;
    const double pi = 3.14159265358979323846;
    T sum = T(0);
    for (int i = 0; i < len; ++i) {
        const double x = double(i - centre);
        out[i] = T(std::exp(-x * x / (2 * sigma * sigma)) / std::sqrt(2 * pi * sigma * sigma));
        sum += out[i];
    }
    for (int i = 0; i < len; ++i) out[i] /= sum;
}

// The Harris window: uniform (each tap 1 / len) when sigma < 0.5, else the
// Gaussian.
template <typename T>
void harrisWindow(T *out, unsigned len, float sigma) {
    if (sigma < 0.5f) {
        for (unsigned i = 0; i < len; ++i) out[i] = T(1) / T(len);
    } else {
        gaussianCoefficients<T>(out, int(len), double(sigma));
    }
}

}  // namespace vision
