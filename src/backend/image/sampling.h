// The sampling rules of the geometric image transforms (resize, rotate,
// transform), written once in the language that CUDA C++, OpenCL C and host
// C++ share, so that both libraries pick the same pixels, weights and
// borders, and test/core checks the rules on the host.
//
// The CUDA kernels include this file (kernel/image/sampling.hpp), the OpenCL
// programs have it embedded in front of their own text, test/core includes
// it through core_sampling.hpp. Each defines before including it:
//   QL_SAMPLE_FN       the qualifiers of a function of these rules
//   QL_SAMPLE_LONG     the 64-bit signed integer type (extents)
//   QL_MATRIX_SRC      the address space of a matrix being inverted
//   QL_FLOORF(x), QL_ROUNDF(x)  floor and round-half-away-from-zero of a float
//   QL_FMUL(a, b), QL_FADD(a, b), QL_FDIV(a, b)  single-precision products,
//                      sums and quotients that the compiler must not fuse,
//                      so that every device computes the same positions
//
// Positions are single precision for every element type. An index is a
// position inside [0, n) converted to int, or -1 when the position is
// outside, infinite or not a number (nothing outside an image is read).
#ifndef QL_IMAGE_SAMPLING_H
#define QL_IMAGE_SAMPLING_H

// Below this distance left of (or above) the first pixel a bilinear position
// still counts as inside the image.
#define QL_BILINEAR_TOLERANCE 0.0001f

// Neighbour flags of a bilinear cell: which of its four pixels lie inside.
#define QL_CELL_00 1
#define QL_CELL_01 2
#define QL_CELL_10 4
#define QL_CELL_11 8

// The index of the whole-number position f in an extent of n, or -1.
QL_SAMPLE_FN int ql_index_in(float f, QL_SAMPLE_LONG n) {
    if (!(f >= 0.0f && f < 2147483648.0f)) return -1;
    const int i = (int)f;
    return (QL_SAMPLE_LONG)i < n ? i : -1;
}

// Nearest: the position rounded half away from zero (-0.5 gives -1).
QL_SAMPLE_FN int ql_nearest_index(float p, QL_SAMPLE_LONG n) {
    return ql_index_in(QL_ROUNDF(p), n);
}

// Lower: the position's floor (-0.2 gives -1).
QL_SAMPLE_FN int ql_lower_index(float p, QL_SAMPLE_LONG n) { return ql_index_in(QL_FLOORF(p), n); }

// A source position.
typedef struct {
    float x;
    float y;
} ql_point;

// The source position of output pixel (x, y) under matrix m, row by row:
// x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5, and with perspective both
// divided by w = m6 x + m7 y + m8. Evaluated left to right, unfused.
QL_SAMPLE_FN ql_point ql_map_position(const float *m, int perspective, int x, int y) {
    const float xf = (float)x, yf = (float)y;
    ql_point p;
    p.x = QL_FADD(QL_FADD(QL_FMUL(m[0], xf), QL_FMUL(m[1], yf)), m[2]);
    p.y = QL_FADD(QL_FADD(QL_FMUL(m[3], xf), QL_FMUL(m[4], yf)), m[5]);
    if (perspective) {
        const float w = QL_FADD(QL_FADD(QL_FMUL(m[6], xf), QL_FMUL(m[7], yf)), m[8]);
        p.x = QL_FDIV(p.x, w);
        p.y = QL_FDIV(p.y, w);
    }
    return p;
}

// The bilinear cell of a source position: base pixel (x, y), the fractions
// toward (x + 1, y + 1), and which of the four pixels lie inside the image
// (flags QL_CELL_ab, a the step along dimension 1 and b along dimension 0).
// A position more than the tolerance before the first pixel, beyond the
// extent, infinite or not a number has no pixels (flags 0). Pixels outside
// the image are dropped and the weights of the others renormalised by the
// caller, so the last line along each axis extends to the extent, and a
// position with no pixel left gives zero.
typedef struct {
    int x;
    int y;
    float fx;
    float fy;
    int flags;
} ql_bilinear_cell;

QL_SAMPLE_FN ql_bilinear_cell ql_bilinear_at(float xs, float ys, QL_SAMPLE_LONG w,
                                             QL_SAMPLE_LONG h) {
    ql_bilinear_cell c;
    c.x = 0;
    c.y = 0;
    c.fx = 0.0f;
    c.fy = 0.0f;
    c.flags = 0;
    if (!(xs >= -QL_BILINEAR_TOLERANCE && ys >= -QL_BILINEAR_TOLERANCE && xs <= (float)w &&
          ys <= (float)h))
        return c;
    const float gx = QL_FLOORF(xs), gy = QL_FLOORF(ys);
    c.x = (int)gx;
    c.y = (int)gy;
    c.fx = xs - gx;
    c.fy = ys - gy;
    const int x0 = c.x >= 0 && (QL_SAMPLE_LONG)c.x < w;
    const int x1 = (QL_SAMPLE_LONG)c.x + 1 < w;
    const int y0 = c.y >= 0 && (QL_SAMPLE_LONG)c.y < h;
    const int y1 = (QL_SAMPLE_LONG)c.y + 1 < h;
    c.flags = (x0 && y0 ? QL_CELL_00 : 0) | (x1 && y0 ? QL_CELL_01 : 0) |
              (x0 && y1 ? QL_CELL_10 : 0) | (x1 && y1 ? QL_CELL_11 : 0);
    return c;
}

// The weights of a cell in the weight type WT, 0 for a dropped pixel, and
// their sum: W00 = (1 - fx)(1 - fy), W01 = fx (1 - fy), W10 = (1 - fx) fy,
// W11 = fx fy.
#define QL_CELL_WEIGHTS(WT, c, W00, W01, W10, W11, WSUM)                                   \
    const WT W00 = ((c).flags & QL_CELL_00) ? (1 - (WT)(c).fx) * (1 - (WT)(c).fy) : (WT)0; \
    const WT W01 = ((c).flags & QL_CELL_01) ? (WT)(c).fx * (1 - (WT)(c).fy) : (WT)0;       \
    const WT W10 = ((c).flags & QL_CELL_10) ? (1 - (WT)(c).fx) * (WT)(c).fy : (WT)0;       \
    const WT W11 = ((c).flags & QL_CELL_11) ? (WT)(c).fx * (WT)(c).fy : (WT)0;             \
    const WT WSUM = W00 + W10 + W01 + W11

// The flags of a cell without its pixels of weight 0: such a pixel takes no
// part in the blend nor in the range that keeps it (0 times an infinite
// sample would make the blend NaN).
#define QL_CELL_TAKEN(flags, W00, W01, W10, W11)                                \
    ((flags) & (((W00) != 0 ? QL_CELL_00 : 0) | ((W01) != 0 ? QL_CELL_01 : 0) | \
                ((W10) != 0 ? QL_CELL_10 : 0) | ((W11) != 0 ? QL_CELL_11 : 0)))

// A blend kept within the samples it blends: the weights of a cell sum to 1
// only up to rounding, so a blend of equal samples can land just below them
// (255 to 254.99998, which an integer type truncates to 254) or above.
// QL_BLEND_LOWER and QL_BLEND_UPPER give the smaller and the larger of two
// samples (a when they are equal or b is not a number), QL_BLEND_WITHIN(v,
// lo, hi) the blend v moved to the nearer end of [lo, hi] (lo <= hi) when
// it lies outside: raised to lo, then lowered to hi. They compare, so that
// a blend that is not a number stays one and a zero keeps its sign, and
// work on the vectors of OpenCL C lane by lane, each a single minimum or
// maximum of a CPU's vector unit; a blend with a NaN or infinite sample is
// not a number or that infinity already, and only a finite blend of finite
// samples moves. For real element types only.
#define QL_BLEND_LOWER(a, b) ((b) < (a) ? (b) : (a))
#define QL_BLEND_UPPER(a, b) ((b) > (a) ? (b) : (a))
#define QL_BLEND_WITHIN(v, lo, hi) QL_BLEND_LOWER(QL_BLEND_UPPER(v, lo), hi)
// QL_BLEND_KEPT(v, lo, hi, s): QL_BLEND_WITHIN, except that where the
// samples are all equal (lo == hi, and s, their sum, is a number: the range
// passes over a NaN sample, the sum does not) the blend is that sample
// itself: a weight of 0 times an infinite sample is not a number, and a sum
// begun at +0 turns -0 into +0, so that a constant image of an infinity or
// of -0 would not stay constant. An integer blend, whose single-precision
// sum cannot hold every integer of the wider types, is kept within its
// samples once more after its conversion, in the element type.
#define QL_BLEND_KEPT(v, lo, hi, s) \
    ((((lo) == (hi)) & ((s) == (s))) ? (lo) : QL_BLEND_WITHIN(v, lo, hi))
// Complex samples have no order, but the same rule holds: where every sample
// a blend takes equals the first in both parts (QL_BLEND_SAME of the first
// and each other, by their parts .x and .y; a NaN part equals nothing), the
// blend is that first sample, so that a constant image of any value, -0
// and the infinities included, stays constant; elsewhere the blend as it is.
#define QL_BLEND_SAME(a, b) ((((a).x == (b).x) & ((a).y == (b).y)) != 0)

// The blends take no sample of weight 0 (whose product would be NaN for an
// infinite sample): its term is 0, and in the range it stands as the
// first sample, whose weight is never 0.
#define QL_BLEND_TERM(w, v, zero) ((w) == 0 ? (zero) : (w) * (v))
#define QL_BLEND_TAKEN(w, t, first) ((w) == 0 ? (first) : (t))

// Resize: output index o at scale f (input extent over output extent) reads
// the input near o f; indices are clamped to the last pixel from above (the
// positions are never negative).
QL_SAMPLE_FN int ql_resize_clamp(float f, QL_SAMPLE_LONG n) {
    if (!(f < (float)n)) return (int)(n - 1);
    return (int)f;
}

QL_SAMPLE_FN int ql_resize_nearest(int o, float f, QL_SAMPLE_LONG n) {
    return ql_resize_clamp(QL_ROUNDF(QL_FMUL((float)o, f)), n);
}

QL_SAMPLE_FN int ql_resize_lower(int o, float f, QL_SAMPLE_LONG n) {
    return ql_resize_clamp(QL_FLOORF(QL_FMUL((float)o, f)), n);
}

// The bilinear resize cell along one axis: the base pixel (clamped), its
// neighbour (the pixel itself at the last one) and the fraction toward the
// neighbour, taken after the clamp.
typedef struct {
    int i0;
    int i1;
    float frac;
} ql_resize_axis;

QL_SAMPLE_FN ql_resize_axis ql_resize_bilinear_axis(int o, float f, QL_SAMPLE_LONG n) {
    const float p = QL_FMUL((float)o, f);
    ql_resize_axis a;
    a.i0 = ql_resize_clamp(QL_FLOORF(p), n);
    a.i1 = (QL_SAMPLE_LONG)a.i0 + 1 < n ? a.i0 + 1 : a.i0;
    a.frac = p - (float)a.i0;
    return a;
}

// The inverse of matrix src (6 floats affine, 9 perspective, row by row) into
// dst, in single precision; a singular matrix gives non-finite entries.
// Affine: the exact inverse of x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
QL_SAMPLE_FN void ql_invert_transform(float *dst, QL_MATRIX_SRC float *m, int perspective) {
    if (perspective) {
        float r[9];
        r[0] = m[4] * m[8] - m[5] * m[7];
        r[1] = -(m[1] * m[8] - m[2] * m[7]);
        r[2] = m[1] * m[5] - m[2] * m[4];
        r[3] = -(m[3] * m[8] - m[5] * m[6]);
        r[4] = m[0] * m[8] - m[2] * m[6];
        r[5] = -(m[0] * m[5] - m[2] * m[3]);
        r[6] = m[3] * m[7] - m[4] * m[6];
        r[7] = -(m[0] * m[7] - m[1] * m[6]);
        r[8] = m[0] * m[4] - m[1] * m[3];
        const float det = m[0] * r[0] + m[1] * r[3] + m[2] * r[6];
        for (int i = 0; i < 9; ++i) dst[i] = r[i] / det;
        return;
    }
    const float det = m[0] * m[4] - m[1] * m[3];
    dst[0] = m[4] / det;
    dst[1] = -m[1] / det;
    dst[3] = -m[3] / det;
    dst[4] = m[0] / det;
    dst[2] = -(m[2] * dst[0] + m[5] * dst[1]);
    dst[5] = -(m[2] * dst[3] + m[5] * dst[4]);
}

#endif
