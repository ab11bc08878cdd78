// Helpers of the oriented binary feature tests: a synthetic texture and
// pixel access in the column-major layout of the images.
#pragma once

#include <ql/defines.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orbtest {

// A column-major d0 x d1 texture of overlapping bright and dark blobs of
// several sizes, values in about [0, 1].
inline std::vector<float> texture(dim_t d0, dim_t d1, unsigned seed) {
    std::vector<float> img(size_t(d0 * d1), 0.5f);
    std::uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    const int blobs = int(d0 * d1 / 300);
    for (int b = 0; b < blobs; ++b) {
        const float cr = next() * float(d0), cc = next() * float(d1);
        const float radius = 2.0f + next() * 6.0f;
        const float amp = next() < 0.5f ? -0.4f : 0.4f;
        const int r0 = std::max(0, int(cr - 3 * radius)),
                  r1 = std::min(int(d0), int(cr + 3 * radius));
        const int c0 = std::max(0, int(cc - 3 * radius)),
                  c1 = std::min(int(d1), int(cc + 3 * radius));
        for (int c = c0; c < c1; ++c)
            for (int r = r0; r < r1; ++r) {
                const float dr = float(r) - cr, dc = float(c) - cc;
                img[size_t(c * d0 + r)] +=
                    amp * std::exp(-(dr * dr + dc * dc) / (2 * radius * radius));
            }
    }
    return img;
}

// Pixel (x column, y row) of a column-major d0-row image.
inline float px(const std::vector<float> &img, dim_t d0, long x, long y) {
    return img[size_t(x * d0 + y)];
}

}  // namespace orbtest
