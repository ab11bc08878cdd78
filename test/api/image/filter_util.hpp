// Host references of the window filters (morphology, median, minimum and
// maximum): images as column-major host vectors of the backend's element
// type, four extents, and the test values of each element type.
#pragma once

#include "../api_test_util.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace filtertest {

using namespace apitest;

template <typename T>
using Backend = typename HostType<T>::backend;

using Dims = std::array<dim_t, 4>;

inline dim_t count(const Dims &d) { return d[0] * d[1] * d[2] * d[3]; }

// A spread of values of T: negative ones for signed types, values above the
// signed range of unsigned ones, fractions for floating types, 0 and 1 for
// b8.
template <typename T>
std::vector<T> imageValues(dim_t n, int seed = 0) {
    std::vector<T> out(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; ++i) {
        const long long v = (i * 37 + seed * 11 + (i / 7) * 5) % 251;
        if constexpr (std::is_same_v<T, Bool8>)
            out[size_t(i)] = Bool8{static_cast<unsigned char>(v % 3 == 0)};
        else if constexpr (std::is_floating_point_v<T>)
            out[size_t(i)] = static_cast<T>(double(v - 125) / 4.0);
        else if constexpr (std::is_signed_v<T>)
            out[size_t(i)] = static_cast<T>(v - 125);
        else
            out[size_t(i)] = static_cast<T>(v);
    }
    return out;
}

template <typename T>
std::vector<Backend<T>> asBackend(const std::vector<T> &v) {
    std::vector<Backend<T>> out(v.size());
    if (!v.empty()) std::memcpy(out.data(), v.data(), v.size() * sizeof(T));
    return out;
}

inline dim_t clampTo(dim_t v, dim_t extent) { return std::min(std::max(v, dim_t(0)), extent - 1); }

// Maximum or minimum, a NaN operand ignored.
template <typename B>
B pick(B acc, B v, bool isDilation) {
    if constexpr (std::is_floating_point_v<B>) {
        if (std::isnan(acc)) return v;
        if (std::isnan(v)) return acc;
    }
    return isDilation ? std::max(acc, v) : std::min(acc, v);
}

// Morphology of images (rank 2) or volumes (rank 3) by a w^rank mask given
// as doubles: element i + j w (+ k w^2) selects offset (i - w / 2, ...); the
// pixel itself always counts; outside positions read the nearest edge.
template <typename B>
std::vector<B> hostMorph(const std::vector<B> &in, const Dims &d, const std::vector<double> &mask,
                         dim_t w, int rank, bool isDilation) {
    std::vector<B> out(in.size());
    const dim_t h = w / 2;
    const dim_t wz = rank == 3 ? w : 1;
    const dim_t planes = rank == 3 ? d[3] : d[2] * d[3];
    const dim_t dz = rank == 3 ? d[2] : 1;
    for (dim_t p = 0; p < planes; ++p)
        for (dim_t z = 0; z < dz; ++z)
            for (dim_t y = 0; y < d[1]; ++y)
                for (dim_t x = 0; x < d[0]; ++x) {
                    const dim_t base = p * d[0] * d[1] * dz;
                    auto at = [&](dim_t xx, dim_t yy, dim_t zz) {
                        return in[size_t(base + clampTo(xx, d[0]) + clampTo(yy, d[1]) * d[0] +
                                         clampTo(zz, dz) * d[0] * d[1])];
                    };
                    B acc = at(x, y, z);
                    for (dim_t k = 0; k < wz; ++k)
                        for (dim_t j = 0; j < w; ++j)
                            for (dim_t i = 0; i < w; ++i)
                                if (mask[size_t(i + j * w + k * w * w)] != 0)
                                    acc = pick(
                                        acc, at(x + i - h, y + j - h, z + k - (rank == 3 ? h : 0)),
                                        isDilation);
                    out[size_t(base + x + y * d[0] + z * d[0] * d[1])] = acc;
                }
    return out;
}

template <typename T>
Handle imageOf(const std::vector<T> &values, const Dims &d) {
    return hostArray(values, {d[0], d[1], d[2], d[3]});
}

template <typename B>
void expectSame(const std::vector<B> &want, const std::vector<B> &got, const char *what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    size_t bad = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const bool same =
            want[i] == got[i] || (std::is_floating_point_v<B> && std::isnan(double(want[i])) &&
                                  std::isnan(double(got[i])));
        if (!same && bad++ < 5)
            ADD_FAILURE() << what << " at " << i << ": want " << double(want[i]) << ", got "
                          << double(got[i]);
    }
    EXPECT_EQ(0u, bad) << what;
}

}  // namespace filtertest

namespace filtertest {

// The median of every w x w window (w odd): positions outside read zero
// (sym false) or mirror once about the edge element and clamp (sym true);
// NaN ranks above every number.
template <typename B>
std::vector<B> hostMedian(const std::vector<B> &in, const Dims &d, dim_t w, bool sym) {
    std::vector<B> out(in.size());
    const dim_t h = w / 2;
    auto border = [&](dim_t x, dim_t n) -> dim_t {
        if (!sym) return (x < 0 || x >= n) ? -1 : x;
        if (x < 0) x = -x;
        if (x >= n) x = 2 * (n - 1) - x;
        return clampTo(x, n);
    };
    auto less = [](B a, B b) {
        if constexpr (std::is_floating_point_v<B>) {
            if (std::isnan(a)) return false;
            if (std::isnan(b)) return true;
        }
        return a < b;
    };
    std::vector<B> win(size_t(w * w));
    for (dim_t p = 0; p < d[2] * d[3]; ++p)
        for (dim_t y = 0; y < d[1]; ++y)
            for (dim_t x = 0; x < d[0]; ++x) {
                const dim_t base = p * d[0] * d[1];
                size_t n = 0;
                for (dim_t j = -h; j <= h; ++j)
                    for (dim_t i = -h; i <= h; ++i) {
                        const dim_t xx = border(x + i, d[0]), yy = border(y + j, d[1]);
                        win[n++] = (xx < 0 || yy < 0) ? B(0) : in[size_t(base + xx + yy * d[0])];
                    }
                std::nth_element(win.begin(), win.begin() + (w * w - 1) / 2, win.end(), less);
                out[size_t(base + x + y * d[0])] = win[size_t((w * w - 1) / 2)];
            }
    return out;
}

}  // namespace filtertest
