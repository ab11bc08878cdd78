// The host reference of connected-component labelling: a flood fill in
// memory order, and b8 arrays of byte images.
#pragma once

#include "../api_test_util.hpp"

#include <vector>

namespace regionstest {

using namespace apitest;

using Image = std::vector<unsigned char>;

// The labels of every d0 x d1 slice: flood fill from each foreground pixel
// not yet labelled, in memory order, so the regions are numbered 1, 2, ...
// in the order of their first pixel.
inline std::vector<int> hostRegions(const Image &img, dim_t d0, dim_t d1, bool eight) {
    std::vector<int> out(img.size(), 0);
    const dim_t area = d0 * d1;
    for (dim_t base = 0; base < dim_t(img.size()); base += area) {
        int next = 0;
        std::vector<dim_t> stack;
        for (dim_t n = 0; n < area; ++n) {
            if (!img[size_t(base + n)] || out[size_t(base + n)]) continue;
            out[size_t(base + n)] = ++next;
            stack.push_back(n);
            while (!stack.empty()) {
                const dim_t p = stack.back();
                stack.pop_back();
                const dim_t x = p % d0, y = p / d0;
                for (dim_t dy = -1; dy <= 1; ++dy)
                    for (dim_t dx = -1; dx <= 1; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        if (!eight && dx != 0 && dy != 0) continue;
                        const dim_t u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= d0 || v >= d1) continue;
                        const size_t q = size_t(base + u + v * d0);
                        if (img[q] && !out[q]) {
                            out[q] = next;
                            stack.push_back(u + v * d0);
                        }
                    }
            }
        }
    }
    return out;
}

inline Handle b8Array(const Image &img, std::vector<dim_t> dims) {
    std::vector<Bool8> bits(img.size());
    for (size_t i = 0; i < img.size(); ++i) bits[i].v = img[i];
    return hostArray(bits, dims);
}

}  // namespace regionstest
