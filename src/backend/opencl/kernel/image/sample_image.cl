/*
 * Output pixels of an image set, for the rotate and transform programs:
 * pixel (x, y) of n images (strides[2] apart in both arrays; the pointers at
 * the set's first image) sampled at the position that matrix m gives, with
 * the rule INTERP names (NEAREST, BILINEAR, LOWER); zero outside. T is the
 * element type, VT that of weighted samples and sums, WT that of weights;
 * CONV the saturating conversion of a blend back to T's range (empty for
 * real and complex floating types). Always inlined: a call per pixel keeps a
 * CPU device from running neighbouring work-items as vector lanes.
 */
#define NEAREST 0
#define BILINEAR 2
#define LOWER 4
#define STORE(v) ((T)CONV(v))

/* Where a position reads: the element offsets of the pixels it blends (a
   pixel left out, outside the image or of weight 0, reads the image's first
   element, so that every read is inside and a CPU device reads all lanes at
   once) and, for a blend, their weights. */
typedef struct {
#if INTERP == BILINEAR
    long i00, i10, i01, i11;
    WT w00, w10, w01, w11, wsum;
    int flags;
#else
    long i;
    int inside;
#endif
} sample_cell;

__attribute__((always_inline)) sample_cell sample_cell_at(KParam in, const ql_point p) {
    sample_cell s;
#if INTERP == BILINEAR
    const ql_bilinear_cell c = ql_bilinear_at(p.x, p.y, in.dims[0], in.dims[1]);
    QL_CELL_WEIGHTS(WT, c, w00, w01, w10, w11, wsum);
    const long i = (long)c.y * in.strides[1] + c.x;
    s.flags = QL_CELL_TAKEN(c.flags, w00, w01, w10, w11);
    s.i00 = (s.flags & QL_CELL_00) ? i : 0;
    s.i10 = (s.flags & QL_CELL_10) ? i + in.strides[1] : 0;
    s.i01 = (s.flags & QL_CELL_01) ? i + 1 : 0;
    s.i11 = (s.flags & QL_CELL_11) ? i + in.strides[1] + 1 : 0;
    s.w00 = w00;
    s.w10 = w10;
    s.w01 = w01;
    s.w11 = w11;
    s.wsum = wsum;
#else
#if INTERP == NEAREST
    const int xi = ql_nearest_index(p.x, in.dims[0]);
    const int yi = ql_nearest_index(p.y, in.dims[1]);
#else
    const int xi = ql_lower_index(p.x, in.dims[0]);
    const int yi = ql_lower_index(p.y, in.dims[1]);
#endif
    s.inside = xi >= 0 && yi >= 0;
    s.i = s.inside ? (long)yi * in.strides[1] + xi : 0;
#endif
    return s;
}

/* The value of one image (src at its first element) at a cell: the pixels
   inside blended in the order 00, 10, 01, 11 and renormalised, kept within
   those pixels (sampling.h's QL_BLEND_KEPT, an integer blend after its
   conversion in T; complex blends, CPLX 1, by QL_BLEND_SAME), zero where
   none is. Every pixel is read and kept or left by a selection, without a
   branch. */
__attribute__((always_inline)) T sample_value(__global const T *src, const sample_cell s) {
#if INTERP == BILINEAR
    const T t00 = src[s.i00], t10 = src[s.i10], t01 = src[s.i01], t11 = src[s.i11];
    const VT p00 = (VT)t00, p10 = (VT)t10, p01 = (VT)t01, p11 = (VT)t11;
    const VT s00 = s.w00 * p00, s10 = s.w10 * p10;
    const VT s01 = s.w01 * p01, s11 = s.w11 * p11;
    VT v = (VT)0;
    v = (s.flags & QL_CELL_00) ? v + s00 : v;
    v = (s.flags & QL_CELL_10) ? v + s10 : v;
    v = (s.flags & QL_CELL_01) ? v + s01 : v;
    v = (s.flags & QL_CELL_11) ? v + s11 : v;
    v = v / s.wsum;
    /* The range of the pixels kept, from the first one kept; a pixel left
       out reads the first element, which takes no part. */
    const T first = (s.flags & QL_CELL_00)   ? t00
                    : (s.flags & QL_CELL_10) ? t10
                    : (s.flags & QL_CELL_01) ? t01
                                             : t11;
#if CPLX
    const bool same = QL_BLEND_SAME(first, first) &&
                      (!(s.flags & QL_CELL_10) || QL_BLEND_SAME(first, t10)) &&
                      (!(s.flags & QL_CELL_01) || QL_BLEND_SAME(first, t01)) &&
                      (!(s.flags & QL_CELL_11) || QL_BLEND_SAME(first, t11));
    const T value = same ? first : v;
#else
    T lo = first, hi = first;
    lo = (s.flags & QL_CELL_10) ? QL_BLEND_LOWER(lo, t10) : lo;
    hi = (s.flags & QL_CELL_10) ? QL_BLEND_UPPER(hi, t10) : hi;
    lo = (s.flags & QL_CELL_01) ? QL_BLEND_LOWER(lo, t01) : lo;
    hi = (s.flags & QL_CELL_01) ? QL_BLEND_UPPER(hi, t01) : hi;
    lo = (s.flags & QL_CELL_11) ? QL_BLEND_LOWER(lo, t11) : lo;
    hi = (s.flags & QL_CELL_11) ? QL_BLEND_UPPER(hi, t11) : hi;
#if INTEGRAL
    const T value = QL_BLEND_WITHIN(STORE(v), lo, hi);
#else
    /* The sum of the pixels kept, which a NaN among them makes NaN. */
    const T sum = ((s.flags & QL_CELL_00) ? t00 : (T)0) + ((s.flags & QL_CELL_10) ? t10 : (T)0) +
                  ((s.flags & QL_CELL_01) ? t01 : (T)0) + ((s.flags & QL_CELL_11) ? t11 : (T)0);
    const T value = QL_BLEND_KEPT(v, lo, hi, sum);
#endif
#endif
    return s.flags ? value : (T)0;
#else
    const T value = src[s.i];
    return s.inside ? value : (T)0;
#endif
}

__attribute__((always_inline)) void sample_pixel(__global T *optr, KParam out,
                                                 __global const T *iptr, KParam in, const float *m,
                                                 int x, int y, int n, int perspective) {
    const sample_cell s = sample_cell_at(in, ql_map_position(m, perspective, x, y));
    const long o = (long)y * out.strides[1] + x;
    for (int k = 0; k < n; ++k)
        optr[o + k * out.strides[2]] = sample_value(iptr + k * in.strides[2], s);
}

/* Pixels x0 to x1 - 1 of row y of one image (orow and src at the row's and
   the image's first elements) for a CPU device: the pixels of sample_pixel
   in a plain loop along the row, which the device's compiler runs as vector
   lanes. The matrix comes as six values, not an array a work-item would
   keep apart. */
__attribute__((always_inline)) void sample_row(__global T *QL_RESTRICT orow, int x0, int x1,
                                               __global const T *QL_RESTRICT src, KParam in,
                                               const float m0, const float m1, const float m2,
                                               const float m3, const float m4, const float m5,
                                               int y) {
    const float m[6] = {m0, m1, m2, m3, m4, m5};
    for (int x = x0; x < x1; ++x)
        orow[x] = sample_value(src, sample_cell_at(in, ql_map_position(m, 0, x, y)));
}
