// The host plan of the oriented binary feature detector, both backends: how
// many pyramid levels an image carries, their sizes, scales and feature
// budgets, and the fixed settings of the detector. It includes no backend,
// so test/core checks it on the host.
#pragma once

#include <ql/defines.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vision {

// The side of the square patch around a feature that the orientation and the
// descriptor read, and the settings of the corner search and of the ranking.
constexpr unsigned kOrbPatch = 31;
constexpr unsigned kOrbArcLength = 9;
constexpr float kOrbFeatureRatio = 0.15f;
constexpr unsigned kOrbHarrisBlock = 7;
constexpr float kOrbHarrisK = 0.04f;
// The most corners of a level ranked by counting, in one launch, rather than
// by a sort of several passes: each corner counts those ranked before it
// until it meets as many as the level keeps, so the work is at most the
// square of the corners', 16 million comparisons at this bound.
constexpr unsigned kOrbRankLimit = 4096;
// The smoothing before the descriptors: 9 Gaussian taps of sigma 2.
constexpr int kOrbBlurTaps = 9;
constexpr double kOrbBlurSigma = 2.0;

// Half the diagonal of the patch made odd, rounded up: the farthest a
// rotated patch reaches from its centre (22 for 31). No corner is looked for
// closer than this to a side.
inline unsigned orbEdge(unsigned patch) {
    const float side = 2.0f * std::floor(float(patch) * 0.5f) + 1.0f;
    return static_cast<unsigned>(std::ceil(side * std::sqrt(2.0f) * 0.5f));
}

// One pyramid level: its extents (dimension 0 rows, dimension 1 columns), the
// factor from its pixels to the input's, and the most features it keeps.
struct OrbLevel {
    dim_t d0;
    dim_t d1;
    float scale;
    unsigned budget;
};

// A value rounded to the nearest integer, halves away from zero.
inline dim_t orbRound(float v) { return static_cast<dim_t>(std::round(v)); }

// The levels of a d0 x d1 image: level i exists while the shorter side,
// divided i + 1 times by scale (single precision, truncated each time), is
// still at least patch, and while i < levels. Level i has the extents of the
// input divided by scale^i (rounded), and a budget proportional to
// 1 / scale^i (rounded up); the last level takes what remains of maxFeat.
// The rounded-up shares of the first levels can add up to more than maxFeat
// when it is small: each level then keeps at most what the levels before
// left, so that the budgets never add up to more than maxFeat, and a level
// that nothing is left for keeps nothing. An image too small for one level
// has none.
inline std::vector<OrbLevel> orbPyramid(dim_t d0, dim_t d1, unsigned maxFeat, float scale,
                                        unsigned levels, unsigned patch) {
    std::vector<OrbLevel> plan;
    if (d0 <= 0 || d1 <= 0 || !(scale > 1.0f)) return plan;
    const dim_t shorter = d0 < d1 ? d0 : d1;
    std::uint32_t side = static_cast<std::uint32_t>(shorter);
    float sum = 0.0f;
    unsigned count = 0;
    for (unsigned i = 0; i < levels; ++i) {
        side = static_cast<std::uint32_t>(float(side) / scale);
        if (side < patch) break;
        ++count;
        sum += 1.0f / std::pow(scale, float(i));
    }
    if (count == 0) return plan;
    const float base = float(maxFeat) / sum;
    std::uint64_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        OrbLevel level;
        level.scale = std::pow(scale, float(i));
        if (i == 0) {
            level.d0 = d0;
            level.d1 = d1;
        } else {
            level.d0 = orbRound(float(d0) / level.scale);
            level.d1 = orbRound(float(d1) / level.scale);
        }
        // What remains of maxFeat after the levels before; never below 0
        // (the unsigned subtraction would wrap around).
        const unsigned left = total >= maxFeat ? 0u : static_cast<unsigned>(maxFeat - total);
        if (i + 1 < count) {
            const unsigned share = static_cast<unsigned>(std::ceil(base / level.scale));
            level.budget = share < left ? share : left;
        } else {
            level.budget = left;
        }
        total += level.budget;
        plan.push_back(level);
    }
    return plan;
}

}  // namespace vision
