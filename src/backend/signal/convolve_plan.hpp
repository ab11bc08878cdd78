// The shape rules of spatial convolution, apart from any device: how the
// batch dimensions of a signal and a filter pair up, the extents of the
// result, the automatic choice between the spatial and the frequency road,
// and the filter sizes the spatial kernels take. Pure functions, written once
// for both libraries and tested on the host.
#pragma once

#include <ql/defines.h>
#include <ql/dim4.hpp>

// How the batch dimensions (those above the convolved ones) of signal and
// filter pair up. The values are fixed: kernels and build options use them.
enum ConvolveBatchKind {
    CONVOLVE_BATCH_UNSUPPORTED = -1,  // no valid pairing
    CONVOLVE_BATCH_NONE = 0,          // neither is batched
    CONVOLVE_BATCH_SIGNAL = 1,        // only the signal: every slice with the one filter
    CONVOLVE_BATCH_KERNEL = 2,        // only the filter: the one signal with every slice
    CONVOLVE_BATCH_SAME = 3,          // both, equal batch extents: slice i with slice i
    CONVOLVE_BATCH_DIFF = 4           // both, each pair equal or one of them 1 (broadcast)
};

namespace convplan {

// The most taps of one filter slice the spatial kernels take, by the number
// of convolved dimensions: dims[0] in one, dims[0] x dims[1] in two,
// dims[0] x dims[1] x dims[2] in three.
constexpr dim_t kMaxTaps1 = 129;
constexpr dim_t kMaxTaps2 = 289;
constexpr dim_t kMaxTaps3 = 125;

// The longest filter of a separable pass.
constexpr dim_t kMaxSeparableLength = 31;

// The classification of signal dims s and filter dims f for baseDim (1 to 3)
// convolved dimensions. An operand counts by its number of dimensions: one
// with fewer than baseDim (an empty one has none, a single element one)
// pairs with nothing.
inline ConvolveBatchKind batchKind(int baseDim, const ql::dim4 &s, const ql::dim4 &f) {
    const dim_t sn = s.ndims(), fn = f.ndims();
    if (sn < baseDim || fn < baseDim) return CONVOLVE_BATCH_UNSUPPORTED;
    if (sn == baseDim && fn == baseDim) return CONVOLVE_BATCH_NONE;
    if (sn == baseDim) return CONVOLVE_BATCH_KERNEL;
    if (fn == baseDim) return CONVOLVE_BATCH_SIGNAL;
    bool same = true, broadcast = true;
    for (int i = baseDim; i < 4; i++) {
        if (s[i] != f[i]) same = false;
        if (s[i] != f[i] && s[i] != 1 && f[i] != 1) broadcast = false;
    }
    if (same) return CONVOLVE_BATCH_SAME;
    return broadcast ? CONVOLVE_BATCH_DIFF : CONVOLVE_BATCH_UNSUPPORTED;
}

template <int baseDim>
ConvolveBatchKind batchKindOf(const ql::dim4 &s, const ql::dim4 &f) {
    return batchKind(baseDim, s, f);
}

// Whether the spatial road takes the kind (the frequency road also takes
// broadcasting).
inline bool spatialKind(ConvolveBatchKind kind) {
    return kind != CONVOLVE_BATCH_UNSUPPORTED && kind != CONVOLVE_BATCH_DIFF;
}

// The result extents of a spatial convolution: along the convolved
// dimensions s + f - 1 with expand, s without; along the batch dimensions the
// filter's for CONVOLVE_BATCH_KERNEL, the signal's otherwise.
inline ql::dim4 outputDims(int baseDim, bool expand, ConvolveBatchKind kind, const ql::dim4 &s,
                           const ql::dim4 &f) {
    ql::dim4 o = s;
    for (int i = 0; i < 4; i++) {
        if (i < baseDim) {
            if (expand) o[i] = s[i] + f[i] - 1;
        } else if (kind == CONVOLVE_BATCH_KERNEL) {
            o[i] = f[i];
        }
    }
    return o;
}

// Taps of one filter slice: the product of the convolved extents.
inline dim_t tapsPerSlice(int baseDim, const ql::dim4 &f) {
    dim_t n = 1;
    for (int i = 0; i < baseDim; i++) n *= f[i];
    return n;
}

// Number of filter slices: the product of the batch extents.
inline dim_t filterSlices(int baseDim, const ql::dim4 &f) {
    dim_t n = 1;
    for (int i = baseDim; i < 4; i++) n *= f[i];
    return n;
}

// Whether the spatial kernels take a filter slice of these extents.
inline bool spatialTapsFit(int baseDim, const ql::dim4 &f) {
    switch (baseDim) {
        case 1:
            return f[0] <= kMaxTaps1;
        case 2:
            return f[0] * f[1] <= kMaxTaps2;
        default:
            return f[0] * f[1] * f[2] <= kMaxTaps3;
    }
}

// The shared (local) memory one block of the three-dimensional kernels
// stages: its 8 x 8 x 4 outputs with a halo of f - 1 on both sides of each
// convolved dimension, in elements of elementBytes. A tile beyond
// kMaxTileBytes does not fit a block of every device: such filters (long
// along dimension 0, such as 62 x 1 x 2 of an eight-byte type) are refused.
constexpr dim_t kMaxTileBytes = 48 * 1024;
inline dim_t tileBytes3d(const ql::dim4 &f, dim_t elementBytes) {
    return (8 + 2 * (f[0] - 1)) * (8 + 2 * (f[1] - 1)) * (4 + 2 * (f[2] - 1)) * elementBytes;
}

// Whether the spatial kernels take the filter at all: its taps, and in three
// dimensions its tile.
inline bool spatialFilterFits(int baseDim, const ql::dim4 &f, dim_t elementBytes) {
    if (!spatialTapsFit(baseDim, f)) return false;
    return baseDim != 3 || tileBytes3d(f, elementBytes) <= kMaxTileBytes;
}

// The two-dimensional filter sizes with kernels compiled for their size in
// the CUDA library: both extents 1 to 5, or square from 6 x 6 to 17 x 17.
inline bool fixedSize2d(dim_t f0, dim_t f1) {
    if (f0 >= 1 && f0 <= 5 && f1 >= 1 && f1 <= 5) return true;
    return f0 == f1 && f0 >= 6 && f0 <= 17;
}

// The automatic domain rule: whether a request of this kind and filter
// extents goes to the frequency road. Broadcast batches, many filter slices
// and large filters do; in two dimensions so do filters whose extents differ
// while the larger is above 5, which the spatial kernels of every library
// would not all take.
inline bool frequencyWhenAutomatic(int baseDim, ConvolveBatchKind kind, const ql::dim4 &f) {
    if (kind == CONVOLVE_BATCH_DIFF) return true;
    switch (baseDim) {
        case 1:
            return f[1] * f[2] * f[3] >= 10 || f[0] > 128;
        case 2:
            return f[2] * f[3] >= 10 || f[0] > 17 || f[1] > 17 ||
                   (f[0] != f[1] && (f[0] > 5 || f[1] > 5));
        default:
            return f[3] >= 10 || f[0] > 5 || f[1] > 5 || f[2] > 5;
    }
}

// The domain argument: QL_CONV_FREQ (2) always takes the frequency road,
// QL_CONV_AUTO (0) the automatic rule, every other value the spatial road.
// Operands that pair with nothing (an empty filter among them, whose
// extents may be as large as dim_t holds) take the spatial road, which
// refuses them.
inline bool useFrequencyDomain(int baseDim, int domain, ConvolveBatchKind kind, const ql::dim4 &f) {
    if (domain == 2) return true;
    if (domain != 0 || kind == CONVOLVE_BATCH_UNSUPPORTED) return false;
    return frequencyWhenAutomatic(baseDim, kind, f);
}

// The extents of one separable pass along dim (0 or 1) with a filter of len
// taps: the input's, grown by len - 1 along dim with expand.
inline ql::dim4 separablePassDims(const ql::dim4 &in, int dim, dim_t len, bool expand) {
    ql::dim4 o = in;
    if (expand) o[dim] = in[dim] + len - 1;
    return o;
}

// Whether a separable pass takes a filter of len taps.
inline bool separableLengthFits(dim_t len) { return len >= 1 && len <= kMaxSeparableLength; }

}  // namespace convplan
