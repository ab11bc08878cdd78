// Host references of the edge-preserving smoothing filters (bilateral and
// mean shift), direct loops over column-major host images with the
// libraries' arithmetic: clamped borders, weights and colours in single
// precision.
#pragma once

#include "filter_util.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace smoothtest {

using namespace filtertest;

inline int radiusOf(float sigma) { return std::max(1, int(1.5f * sigma)); }

// Every plane on its own: sum(w v) / sum(w) over the clamped window, the
// spatial and range weights in single precision, the tile values, the
// products and the sums in Out.
template <typename Out, typename In>
std::vector<Out> hostBilateral(const std::vector<In> &in, const Dims &d, float sigmaSpace,
                               float sigmaColor) {
    std::vector<Out> out(in.size());
    const int r = radiusOf(sigmaSpace);
    const float vs = sigmaSpace * sigmaSpace, vr = sigmaColor * sigmaColor;
    for (dim_t p = 0; p < d[2] * d[3]; ++p)
        for (dim_t y = 0; y < d[1]; ++y)
            for (dim_t x = 0; x < d[0]; ++x) {
                const dim_t base = p * d[0] * d[1];
                auto at = [&](dim_t xx, dim_t yy) {
                    return Out(in[size_t(base + clampTo(xx, d[0]) + clampTo(yy, d[1]) * d[0])]);
                };
                const Out centre = at(x, y);
                Out res = 0, norm = 0;
                for (int j = -r; j <= r; ++j)
                    for (int i = -r; i <= r; ++i) {
                        const Out v = at(x + i, y + j);
                        const float dv = float(centre - v);
                        const float g = std::exp((dv * dv) / (-2.0f * vr));
                        const float s = std::exp(float(i * i + j * j) / (-2.0f * vs));
                        const Out w = Out(s) * Out(g);
                        norm += w;
                        res += v * w;
                    }
                out[size_t(base + x + y * d[0])] = res / norm;
            }
    return out;
}

// A float colour back in T: integers truncated toward zero.
template <typename T>
T fromFloat(float v) {
    if constexpr (std::is_floating_point_v<T>) {
        return T(v);
    } else {
        const double t = std::trunc(double(v));
        const double lo = double(std::numeric_limits<T>::lowest());
        const double hi = double(std::numeric_limits<T>::max());
        return t <= lo ? std::numeric_limits<T>::lowest()
                       : (t >= hi ? std::numeric_limits<T>::max() : T(t));
    }
}

// The mean shift: channels planes of dim 2 together (colour) or one per
// plane; each colour moves at most iter times to the mean (sum / count) of
// the window colours within squared distance c^2, stopping when none is or
// when the offset term plus the colour change is at most 1.
template <typename T>
std::vector<T> hostMeanShift(const std::vector<T> &in, const Dims &d, float sSigma, float cSigma,
                             unsigned iter, bool color) {
    std::vector<T> out(in.size());
    const int r = radiusOf(std::min(sSigma, 11.5f));
    const float cvar = cSigma * cSigma;
    const int ch = color ? int(d[2]) : 1;
    const dim_t plane = d[0] * d[1];
    const dim_t images = color ? d[3] : d[2] * d[3];
    for (dim_t p = 0; p < images; ++p)
        for (dim_t y = 0; y < d[1]; ++y)
            for (dim_t x = 0; x < d[0]; ++x) {
                const dim_t base = p * plane * ch;
                auto at = [&](dim_t xx, dim_t yy, int k) {
                    return float(in[size_t(base + k * plane + clampTo(xx, d[0]) +
                                           clampTo(yy, d[1]) * d[0])]);
                };
                const size_t channels = static_cast<size_t>(ch);
                std::vector<float> c(channels), sum(channels), v(channels);
                for (int k = 0; k < ch; ++k) c[size_t(k)] = at(x, y, k);
                for (unsigned it = 0; it < iter; ++it) {
                    std::fill(sum.begin(), sum.end(), 0.0f);
                    int count = 0, sx = 0, sy = 0;
                    for (int wj = -r; wj <= r; ++wj) {
                        int hits = 0;
                        for (int wi = -r; wi <= r; ++wi) {
                            float dist = 0.0f;
                            for (int k = 0; k < ch; ++k) {
                                v[size_t(k)] = at(x + wi, y + wj, k);
                                const float diff = c[size_t(k)] - v[size_t(k)];
                                dist = std::fma(diff, diff, dist);
                            }
                            if (dist <= cvar) {
                                for (int k = 0; k < ch; ++k) sum[size_t(k)] += v[size_t(k)];
                                sx += wi;
                                ++hits;
                            }
                        }
                        count += hits;
                        sy += wj * hits;
                    }
                    if (count == 0) break;
                    const float n = float(count);
                    const int mx = int(float(sx) / n + 0.5f), my = int(float(sy) / n + 0.5f);
                    float change = 0.0f;
                    for (int k = 0; k < ch; ++k) {
                        const float m = sum[size_t(k)] / n;
                        const float diff = m - c[size_t(k)];
                        change = std::fma(diff, diff, change);
                        c[size_t(k)] = m;
                    }
                    if (float(std::abs(sy - my) + std::abs(sx - mx)) + change <= 1.0f) break;
                }
                for (int k = 0; k < ch; ++k)
                    out[size_t(base + k * plane + x + y * d[0])] = fromFloat<T>(c[size_t(k)]);
            }
    return out;
}

// Equal within a relative tolerance (exactly for integers), NaN matching NaN.
template <typename B>
void expectClose(const std::vector<B> &want, const std::vector<B> &got, double tol,
                 const std::string &what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    size_t bad = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const double w = double(want[i]), g = double(got[i]);
        const bool same = w == g || (std::isnan(w) && std::isnan(g)) ||
                          std::abs(w - g) <= tol * std::max(1.0, std::abs(w));
        if (!same && bad++ < 5)
            ADD_FAILURE() << what << " at " << i << ": want " << w << ", got " << g;
    }
    EXPECT_EQ(0u, bad) << what;
}

}  // namespace smoothtest
