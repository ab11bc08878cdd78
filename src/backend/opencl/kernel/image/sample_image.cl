/*
 * One output pixel of an image set, for the rotate and transform programs:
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

__attribute__((always_inline)) void sample_pixel(__global T *optr, KParam out,
                                                 __global const T *iptr, KParam in, const float *m,
                                                 int x, int y, int n, int perspective) {
    const ql_point p = ql_map_position(m, perspective, x, y);
    const long o = (long)y * out.strides[1] + x;
#if INTERP == BILINEAR
    const ql_bilinear_cell c = ql_bilinear_at(p.x, p.y, in.dims[0], in.dims[1]);
    QL_CELL_WEIGHTS(WT, c, w00, w01, w10, w11, wsum);
    const long i = (long)c.y * in.strides[1] + c.x;
    for (int k = 0; k < n; ++k) {
        __global const T *src = iptr + k * in.strides[2];
        T value = (T)0;
        if (c.flags) {
            VT v = (VT)0;
            if (c.flags & QL_CELL_00) v += w00 * (VT)src[i];
            if (c.flags & QL_CELL_10) v += w10 * (VT)src[i + in.strides[1]];
            if (c.flags & QL_CELL_01) v += w01 * (VT)src[i + 1];
            if (c.flags & QL_CELL_11) v += w11 * (VT)src[i + in.strides[1] + 1];
            value = STORE(v / wsum);
        }
        optr[o + k * out.strides[2]] = value;
    }
#else
#if INTERP == NEAREST
    const int xi = ql_nearest_index(p.x, in.dims[0]);
    const int yi = ql_nearest_index(p.y, in.dims[1]);
#else
    const int xi = ql_lower_index(p.x, in.dims[0]);
    const int yi = ql_lower_index(p.y, in.dims[1]);
#endif
    const int inside = xi >= 0 && yi >= 0;
    const long i = (long)yi * in.strides[1] + xi;
    for (int k = 0; k < n; ++k)
        optr[o + k * out.strides[2]] = inside ? iptr[i + k * in.strides[2]] : (T)0;
#endif
}
