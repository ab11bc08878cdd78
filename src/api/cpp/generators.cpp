// Generated arrays, diagonals, triangles, differences and the random seed:
// one function-interface call each; the extent shapes call the dims form.
#include <quelor.h>

#include "error.hpp"

#include <cmath>

namespace ql {

namespace {
// The function interface takes the extents as a count and a pointer; this converts the count to
// the unsigned type it expects.
unsigned countOf(const dim4 &dims) { return static_cast<unsigned>(dims.ndims()); }
}  // namespace

array identity(const dim4 &dims, const ql_dtype ty) {
    // The handle is wrapped only after success, since the macro throws on failure and skips the
    // return. The generators below do the same.
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_identity(&out, countOf(dims), dims.get(), ty));
    return array(out);
}

// Both shapes travel with their own count, so dims and tile_dims may differ in their number of
// dimensions.
array iota(const dim4 &dims, const dim4 &tile_dims, const ql_dtype ty) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(
        ql_iota(&out, countOf(dims), dims.get(), countOf(tile_dims), tile_dims.get(), ty));
    return array(out);
}

array range(const dim4 &dims, const int seq_dim, const ql_dtype ty) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_range(&out, countOf(dims), dims.get(), seq_dim, ty));
    return array(out);
}

// Builds a dim4 so that both shapes of range share one call; seq_dim is passed on unchanged,
// negative values included.
array range(const dim_t d0, const dim_t d1, const dim_t d2, const dim_t d3, const int seq_dim,
            const ql_dtype ty) {
    return range(dim4(d0, d1, d2, d3), seq_dim, ty);
}

array randu(const dim4 &dims, const ql_dtype ty) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_randu(&out, countOf(dims), dims.get(), ty));
    return array(out);
}

array randn(const dim4 &dims, const ql_dtype ty) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_randn(&out, countOf(dims), dims.get(), ty));
    return array(out);
}

// Unnamed trailing extents become 1, so randu(5, f32) asks for 5 x 1 x 1 x 1. The dim4 argument
// selects the dims form above, which makes the actual call. range and iota are not generated here
// because they take further arguments.
#define QL_DEFINE_EXTENT_SHAPES(NAME)                                                     \
    array NAME(const dim_t d0, const ql_dtype ty) { return NAME(dim4(d0, 1, 1, 1), ty); } \
    array NAME(const dim_t d0, const dim_t d1, const ql_dtype ty) {                       \
        return NAME(dim4(d0, d1, 1, 1), ty);                                              \
    }                                                                                     \
    array NAME(const dim_t d0, const dim_t d1, const dim_t d2, const ql_dtype ty) {       \
        return NAME(dim4(d0, d1, d2, 1), ty);                                             \
    }                                                                                     \
    array NAME(const dim_t d0, const dim_t d1, const dim_t d2, const dim_t d3,            \
               const ql_dtype ty) {                                                       \
        return NAME(dim4(d0, d1, d2, d3), ty);                                            \
    }
QL_DEFINE_EXTENT_SHAPES(identity)
QL_DEFINE_EXTENT_SHAPES(randu)
QL_DEFINE_EXTENT_SHAPES(randn)
#undef QL_DEFINE_EXTENT_SHAPES

void setSeed(const unsigned long long seed) { QL_THROW_ON_ERR(ql_set_seed(seed)); }

unsigned long long getSeed() {
    unsigned long long seed = 0;
    QL_THROW_ON_ERR(ql_get_seed(&seed));
    return seed;
}

// The flag chooses between two opposite entries: reading a diagonal out of in, or building an
// array from in as its diagonal. num goes to either one unchanged. The do/while (0) in the macro
// makes each branch a single statement, which the unbraced if/else depends on.
array diag(const array &in, const int num, const bool extract) {
    ql_array out = nullptr;
    if (extract)
        QL_THROW_ON_ERR(ql_diag_extract(&out, in.get(), num));
    else
        QL_THROW_ON_ERR(ql_diag_create(&out, in.get(), num));
    return array(out);
}

array lower(const array &in, bool is_unit_diag) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_lower(&out, in.get(), is_unit_diag));
    return array(out);
}

array upper(const array &in, bool is_unit_diag) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_upper(&out, in.get(), is_unit_diag));
    return array(out);
}

array diff1(const array &in, const int dim) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_diff1(&out, in.get(), dim));
    return array(out);
}

array diff2(const array &in, const int dim) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_diff2(&out, in.get(), dim));
    return array(out);
}

seq::operator array() const {
    // A step of 0 (the span among them) names no positions of its own.
    if (sequence.step == 0)
        QL_THROW_MSG("A sequence of step 0 has no array form", QL_ERR_INVALID_ARGUMENT);
    // Only the whole part of end - begin is kept. Adding one step in the direction of travel makes
    // the count include begin, and the cast drops the remainder. From 0 to 9 by 2: (9 + 2) / 2 =
    // 5.5, so n = 5. From 10 to 0 by -3: (-10 - 3) / -3 = 4.33, so n = 4.
    const double diff = static_cast<double>(static_cast<long long>(sequence.end - sequence.begin));
    const double sign = diff < 0 ? -1 : 1;
    const dim_t n = static_cast<int>((diff + sign * std::fabs(sequence.step)) / sequence.step);
    // A gfor sequence lays its positions along the fourth dimension, index 3; an ordinary one
    // becomes a column of n elements.
    const array r = is_gfor ? range(dim4(1, 1, 1, n), 3, f32) : range(dim4(n, 1, 1, 1), -1, f32);
    // Scales and shifts the positions into values: begin 0, step 2 and five positions give 0, 2,
    // 4, 6, 8.
    return sequence.begin + sequence.step * r;
}

}  // namespace ql
