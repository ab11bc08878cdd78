/*
 * The grey of an RGB image with weights r, g and b: b B + (r R + g G) of
 * planes 0, 1 and 2 of each pixel, every product and sum rounded on its own
 * (the element-wise products and sums of the same weights), never fused.
 */
#pragma OPENCL FP_CONTRACT OFF

inline T grey_of(const T R, const T G, const T B, const T r, const T g, const T b) {
    const T rR = R * r;
    const T gG = G * g;
    const T bB = B * b;
    const T rg = rR + gG;
    return bB + rg;
}

/* One work-item per pixel of a 16 x 16 tile; the images of the batch lie
   side by side along range dimension 0, nBBS work-groups each. */
__kernel void grey_tile(__global T *out, KParam oInfo, __global const T *in, KParam iInfo, T r, T g,
                        T b, int nBBS) {
    const int batchId = get_group_id(0) / nBBS;
    const dim_t x = get_local_id(0) + (dim_t)(get_group_id(0) - batchId * nBBS) * get_local_size(0);
    const dim_t y = get_global_id(1);
    if (x >= oInfo.dims[0] || y >= oInfo.dims[1]) return;
    const dim_t i0 =
        iInfo.offset + x * iInfo.strides[0] + y * iInfo.strides[1] + batchId * iInfo.strides[3];
    const dim_t s2 = iInfo.strides[2];
    out[oInfo.offset + x + y * oInfo.strides[1] + batchId * oInfo.strides[3]] =
        grey_of(in[i0], in[i0 + s2], in[i0 + 2 * s2], r, g, b);
}

/* The same grey for a CPU device, which runs a work-group as a loop over
   its work-items: one work-item per piece of up to piece pixels of a row
   (axis 0: the pieces of row 0, then of row 1, ...) of one image of the
   batch (axis 1), its pixels in a loop along the row that the device's
   compiler runs as vector lanes, with plain loads and stores of whole
   vectors where the rows have unit stride. */
__kernel void grey_rows(__global T *QL_RESTRICT out, KParam oInfo, __global const T *QL_RESTRICT in,
                        KParam iInfo, T r, T g, T b, int piece) {
    const long pieces = (oInfo.dims[0] + piece - 1) / piece;
    const long id = get_global_id(0);
    if (id >= oInfo.dims[1] * pieces) return;
    const long y = id / pieces;
    const long x0 = (id - y * pieces) * piece;
    const long x1 = min(x0 + piece, oInfo.dims[0]);
    const long batch = get_global_id(1);
    __global const T *R = in + iInfo.offset + y * iInfo.strides[1] + batch * iInfo.strides[3];
    __global const T *G = R + iInfo.strides[2];
    __global const T *B = G + iInfo.strides[2];
    __global T *row = out + oInfo.offset + y * oInfo.strides[1] + batch * oInfo.strides[3];
    const long s0 = iInfo.strides[0];
    if (s0 == 1) {
        for (long x = x0; x < x1; ++x) row[x] = grey_of(R[x], G[x], B[x], r, g, b);
        return;
    }
    for (long x = x0; x < x1; ++x) row[x] = grey_of(R[x * s0], G[x * s0], B[x * s0], r, g, b);
}
