// Nearest-neighbour matching, both backends: the operation (entries/vision/
// nearest_neighbour.cpp) and the launcher each backend defines (cuda/kernel/
// vision/nearest_neighbour.cu, opencl/kernel/vision/nearest_neighbour.cpp).
#pragma once

#include <contract.hpp>
#include <tables/instance_pairs.hpp>

#include <ql/image.h>

#include <cstddef>
#include <type_traits>

// The (element type, distance type) pairs the matcher is built for, as
// ql_dtype codes; u64 appears twice: u32 distances under SHD, u64 otherwise.
// clang-format off
#define QL_NEAREST_NEIGHBOUR_PAIRS(X) \
    X(u8, u32) X(s16, s32) X(u16, u32) X(s32, s32) X(u32, u32) \
    X(f32, f32) X(f64, f64) X(s64, s64) X(u64, u32) X(u64, u64)
// clang-format on

// The instances of the operation and of both backends' launchers, one per
// pair.
#define QL_NEAREST_NEIGHBOUR_INSTANCES(F) QL_INSTANCES_OF_PAIRS(F, QL_NEAREST_NEIGHBOUR_PAIRS)

namespace QL_BACKEND {

// The longest feature vector the matcher takes.
constexpr unsigned kMaxFeatureLength = 256;

// The type distances are summed and compared in: the element type for f32
// and f64, an unsigned 64-bit sum that stops at its largest value for the
// integer types, so that no sum wraps and no wrapped sum wins the search.
template <typename T>
using MatchSum = std::conditional_t<std::is_floating_point_v<T>, T, TypeOf<u64>>;

// For every query vector its n_dist nearest training vectors, in ascending
// distance with equal distances in ascending training index (a NaN distance
// after every other). idx and dist are replaced by arrays of dims (n_dist,
// number of queries). query and train hold their vectors along dist_dim (0
// or 1); strided views are read densely. Vectors longer than
// kMaxFeatureLength throw SupportError; dist_type other than QL_SAD, QL_SSD
// and QL_SHD throws QlError 302.
template <typename T, typename To>
void nearest_neighbour(Array<unsigned> &idx, Array<To> &dist, const Array<T> &query,
                       const Array<T> &train, const unsigned dist_dim, const unsigned n_dist,
                       const ql_match_type dist_type);

namespace kernel {

// The training vectors a block (work-group) stages in its shared (local)
// memory at a time: at most 256, fewer where vectors of len elements of
// elementBytes each do not fit capacity bytes. staged is false when not one
// vector fits or vectors are empty; the kernel then reads train directly in
// tiles of 256, and bytes (the staging memory) is 0.
struct MatchTile {
    unsigned tile;
    bool staged;
    size_t bytes;
};

inline MatchTile matchTile(size_t capacity, unsigned len, size_t elementBytes) {
    constexpr unsigned kMostVectors = 256;
    const size_t perVector = size_t(len) * elementBytes;
    unsigned tile = kMostVectors;
    if (perVector > 0 && capacity / perVector < tile) tile = unsigned(capacity / perVector);
    const bool staged = len > 0 && tile > 0;
    if (!staged) return {kMostVectors, false, 0};
    return {tile, true, size_t(tile) * perVector};
}

// The backend's name in the SupportError of an overlong vector.
const char *matcherBackendName();

// query (nquery x L) and train (ntrain x L) are dense, one vector per row
// (element k of vector f at k * n + f). sums (n_dist x nquery) is working
// space of MatchSum<T>; idx and dist receive the matches, each distance
// clamped to the largest value of To. distType is QL_SAD, QL_SSD or QL_SHD.
template <typename T, typename To>
void nearestNeighbour(OutParam<unsigned> idx, OutParam<To> dist, OutParam<MatchSum<T>> sums,
                      InParam<T> query, InParam<T> train, const unsigned nDist, const int distType);

}  // namespace kernel

}  // namespace QL_BACKEND
