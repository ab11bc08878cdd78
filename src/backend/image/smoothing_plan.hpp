// The window rules of the bilateral and mean-shift filters that both
// libraries follow: the radius each takes from its spatial sigma and the
// block-shared memory its 16 x 16 tiles need. Pure functions, checked on the
// host by test/core/smoothing_plan_test.cpp.
#pragma once

#include <cstddef>

namespace smoothing {

// The side of the square pixel block each work-group or thread block filters.
constexpr int kBlock = 16;

// The most block-shared memory a filter's tile may take: what every CUDA
// device gives a block, kept in both libraries so that they accept the same
// windows.
constexpr size_t kMaxSharedBytes = 48 * 1024;

// The largest spatial sigma the mean shift uses; its radius is then 17.
constexpr float kMeanShiftMaxSigma = 11.5f;

// The most iterations the mean shift runs, whatever count it is asked for.
// Its stop test compares the sums of the window offsets, not their means,
// with the rounded mean offsets, so it seldom stops early and a call ran every
// iteration asked for (up to 2^32 per pixel, which never ends in practice);
// on any image the colours have long stopped moving by then.
constexpr unsigned kMeanShiftMaxIterations = 100;

inline unsigned meanShiftIterations(const unsigned iter) {
    return iter < kMeanShiftMaxIterations ? iter : kMeanShiftMaxIterations;
}

// The radius of the window max(1, trunc(1.5 sigma)), the product in single
// precision. A product at or above 2^24 (far beyond any window that fits)
// gives 2^24 rather than an undefined conversion; NaN gives 1.
inline int windowRadius(const float sigma) {
    const float p = 1.5f * sigma;
    if (!(p >= 1.0f)) return 1;
    if (!(p < 16777216.0f)) return 16777216;
    return static_cast<int>(p);
}

inline int bilateralRadius(const float sigmaSpace) { return windowRadius(sigmaSpace); }

// The spatial sigma clamped to kMeanShiftMaxSigma (NaN too), so the radius is
// 1 to 17.
inline int meanShiftRadius(const float sigmaSpace) {
    return windowRadius(sigmaSpace < kMeanShiftMaxSigma ? sigmaSpace : kMeanShiftMaxSigma);
}

// The elements of a bilateral block's shared memory: its tile of
// (16 + 2r)^2 pixels and its (2r + 1)^2 spatial weights.
inline size_t bilateralSharedElements(const int radius) {
    const size_t tile = size_t(kBlock) + 2 * size_t(radius);
    const size_t window = 2 * size_t(radius) + 1;
    return tile * tile + window * window;
}

// Whether a bilateral window of this radius fits a block, the tile and the
// weights held as elements of elementSize bytes.
inline bool bilateralFits(const int radius, const size_t elementSize) {
    return radius <= (1 << 20) && bilateralSharedElements(radius) * elementSize <= kMaxSharedBytes;
}

// The side of a mean-shift tile: the block and r pixels on every side.
inline size_t meanShiftTileSide(const int radius) { return size_t(kBlock) + 2 * size_t(radius); }

// The bytes of a mean-shift tile of channels planes of single-precision
// values (every type is filtered in single precision, so the tile holds
// floats; at radius 17 three planes take 30,000 bytes).
inline size_t meanShiftSharedBytes(const int radius, const int channels) {
    const size_t side = meanShiftTileSide(radius);
    return side * side * size_t(channels) * sizeof(float);
}

}  // namespace smoothing
