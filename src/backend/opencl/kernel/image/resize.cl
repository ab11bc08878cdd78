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
