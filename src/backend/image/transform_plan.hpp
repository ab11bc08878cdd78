// The host rules of the geometric transforms that both libraries share: the
// rotation matrix and the rotated image's extents, the room for matrices in
// one transform call, and the image sets of up to four images that one
// thread (work-item) samples together. Pure functions, tested in test/core.
#pragma once

#include <ql/defines.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace common {

// The bytes of transform matrices one call holds (the CUDA library keeps
// them in constant memory): 384 affine or 256 perspective matrices.
constexpr dim_t kTransformMatrixBytes = 9216;

inline dim_t transformLength(bool perspective) { return perspective ? 9 : 6; }

inline dim_t maxTransforms(bool perspective) {
    return kTransformMatrixBytes / (dim_t(sizeof(float)) * transformLength(perspective));
}

// The images one thread samples at once, and the sets of them along dim 2.
constexpr dim_t kImagesPerSet = 4;

inline dim_t imagesPerSet(dim_t images) { return images > kImagesPerSet ? kImagesPerSet : images; }

inline dim_t imageSets(dim_t images) {
    return images > kImagesPerSet ? (images + kImagesPerSet - 1) / kImagesPerSet : 1;
}

// v rounded to a multiple of 1/1000 (halves away from zero), in single
// precision.
inline float roundToThousandths(float v) { return std::round(v * 1000.0f) / 1000.0f; }

// The matrix from output pixel to input position that turns an image of
// extents (in0, in1) by theta radians about its centre into one of extents
// (out0, out1): the output's offset from its centre turned by -theta, plus
// the input's centre; every entry rounded to thousandths, so quarter turns
// are exact.
inline std::array<float, 6> rotationMatrix(float theta, dim_t in0, dim_t in1, dim_t out0,
                                           dim_t out1) {
    const float c = std::cos(-theta), s = std::sin(-theta);
    const float nx = static_cast<float>((in0 - 1) * 0.5), ny = static_cast<float>((in1 - 1) * 0.5);
    const float ox = static_cast<float>((out0 - 1) * 0.5),
                oy = static_cast<float>((out1 - 1) * 0.5);
    const float tx = -((c * ox - s * oy) - nx);
    const float ty = -((s * ox + c * oy) - ny);
    return {roundToThousandths(c), roundToThousandths(-s), roundToThousandths(tx),
            roundToThousandths(s), roundToThousandths(c),  roundToThousandths(ty)};
}

// The extents of the output of a rotation by theta: the input's own with
// crop, else its bounding box truncated toward zero (single precision).
inline std::pair<dim_t, dim_t> rotatedExtents(dim_t d0, dim_t d1, float theta, bool crop) {
    if (crop) return {d0, d1};
    const float c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
    const float f0 = static_cast<float>(d0), f1 = static_cast<float>(d1);
    const float o0 = f0 * c + f1 * s;
    const float o1 = f0 * s + f1 * c;
    // Counts of 32 bits: the truncated value modulo 2^32.
    const auto count = [](float v) {
        return static_cast<dim_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    };
    return {count(o0), count(o1)};
}

}  // namespace common
