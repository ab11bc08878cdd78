/*
 * Resize of every plane: one work-item per output element; axis 0 holds b0
 * groups per image of dimension 2, axis 1 b1 groups per image of dimension
 * 3. INTERP names the rule (NEAREST, BILINEAR, LOWER); the bilinear blend
 * takes single-precision weights, samples and sums in VT, and CONV converts
 * it back to T's range (empty for floating types).
 */
#define NEAREST 0
#define BILINEAR 2
#define LOWER 4

__kernel void resize_kernel(__global T *d_out, KParam out, __global const T *d_in, KParam in,
                            int b0, int b1, float xf, float yf) {
    const int bIdx = get_group_id(0) / b0;
    const int bIdy = get_group_id(1) / b1;
    const int ox = get_local_id(0) + (get_group_id(0) - bIdx * b0) * get_local_size(0);
    const int oy = get_local_id(1) + (get_group_id(1) - bIdy * b1) * get_local_size(1);
    if (ox >= out.dims[0] || oy >= out.dims[1]) return;
    __global const T *src = d_in + in.offset + bIdy * in.strides[3] + bIdx * in.strides[2];
    __global T *dst = d_out + out.offset + bIdy * out.strides[3] + bIdx * out.strides[2];
#if INTERP == BILINEAR
    const ql_resize_axis ax = ql_resize_bilinear_axis(ox, xf, in.dims[0]);
    const ql_resize_axis ay = ql_resize_bilinear_axis(oy, yf, in.dims[1]);
    const float a = ay.frac, b = ax.frac;
    const WT w1 = (WT)((1.0f - a) * (1.0f - b)), w2 = (WT)(a * (1.0f - b)),
             w3 = (WT)((1.0f - a) * b), w4 = (WT)(a * b);
    const long s1 = in.strides[1];
    const VT p1 = (VT)src[ax.i0 + ay.i0 * s1], p2 = (VT)src[ax.i0 + ay.i1 * s1],
             p3 = (VT)src[ax.i1 + ay.i0 * s1], p4 = (VT)src[ax.i1 + ay.i1 * s1];
    const VT v = w1 * p1 + w2 * p2 + w3 * p3 + w4 * p4;
    dst[ox + oy * out.strides[1]] = (T)CONV(v);
#else
#if INTERP == NEAREST
    const int ix = ql_resize_nearest(ox, xf, in.dims[0]);
    const int iy = ql_resize_nearest(oy, yf, in.dims[1]);
#else
    const int ix = ql_resize_lower(ox, xf, in.dims[0]);
    const int iy = ql_resize_lower(oy, yf, in.dims[1]);
#endif
    dst[ox + oy * out.strides[1]] = src[ix + iy * in.strides[1]];
#endif
}

/* The same resize for a CPU device, which runs a work-group as a loop over
   its work-items: one work-item per piece of up to piece pixels of an output
   row (axis 0: the pieces of row 0, then of row 1, ...) of one image (axis
   1, the images of dimensions 2 and 3 one after another); the row's source
   lines and weight are found once, its pixels in a loop along the row with
   the same arithmetic as resize_kernel. */
__kernel void resize_rows(__global T *QL_RESTRICT d_out, KParam out,
                          __global const T *QL_RESTRICT d_in, KParam in, float xf, float yf,
                          int piece) {
    const long pieces = (out.dims[0] + piece - 1) / piece;
    const long id = get_global_id(0);
    if (id >= out.dims[1] * pieces) return;
    const int oy = (int)(id / pieces);
    const int x0 = (int)(id - oy * pieces) * piece;
    const int x1 = (int)min((long)x0 + piece, out.dims[0]);
    const long img = get_global_id(1);
    const long b2 = img % out.dims[2], b3 = img / out.dims[2];
    __global const T *src = d_in + in.offset + b3 * in.strides[3] + b2 * in.strides[2];
    __global T *dst =
        d_out + out.offset + b3 * out.strides[3] + b2 * out.strides[2] + oy * out.strides[1];
#if INTERP == BILINEAR
    const ql_resize_axis ay = ql_resize_bilinear_axis(oy, yf, in.dims[1]);
    const float a = ay.frac;
    __global const T *row0 = src + ay.i0 * in.strides[1];
    __global const T *row1 = src + ay.i1 * in.strides[1];
    for (int ox = x0; ox < x1; ++ox) {
        const ql_resize_axis ax = ql_resize_bilinear_axis(ox, xf, in.dims[0]);
        const float b = ax.frac;
        const WT w1 = (WT)((1.0f - a) * (1.0f - b)), w2 = (WT)(a * (1.0f - b)),
                 w3 = (WT)((1.0f - a) * b), w4 = (WT)(a * b);
        const VT p1 = (VT)row0[ax.i0], p2 = (VT)row1[ax.i0], p3 = (VT)row0[ax.i1],
                 p4 = (VT)row1[ax.i1];
        const VT v = w1 * p1 + w2 * p2 + w3 * p3 + w4 * p4;
        dst[ox] = (T)CONV(v);
    }
#else
#if INTERP == NEAREST
    __global const T *row = src + ql_resize_nearest(oy, yf, in.dims[1]) * in.strides[1];
    for (int ox = x0; ox < x1; ++ox) dst[ox] = row[ql_resize_nearest(ox, xf, in.dims[0])];
#else
    __global const T *row = src + ql_resize_lower(oy, yf, in.dims[1]) * in.strides[1];
    for (int ox = x0; ox < x1; ++ox) dst[ox] = row[ql_resize_lower(ox, xf, in.dims[0])];
#endif
#endif
}
