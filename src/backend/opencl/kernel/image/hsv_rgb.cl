/*
 * HSV to RGB (isHSV2RGB defined) or RGB to HSV, one work-item per pixel of a
 * 16 x 16 tile; the images of the batch lie side by side along range
 * dimension 0, nBBS work-groups each. The rules are image_rules.h, embedded
 * in front of this source.
 */
#define TO_INT(x) convert_int_sat_rtz(x)
QL_DEFINE_HSV_RULES(T, , TO_INT)

#ifdef isHSV2RGB
#define CONVERT_PIXEL ql_hsv_to_rgb
#else
#define CONVERT_PIXEL ql_rgb_to_hsv
#endif

__kernel void convert(__global T *out, KParam oInfo, __global const T *in, KParam iInfo, int nBBS) {
    const int batchId = get_group_id(0) / nBBS;
    const dim_t x = get_local_id(0) + (dim_t)(get_group_id(0) - batchId * nBBS) * get_local_size(0);
    const dim_t y = get_global_id(1);
    if (x >= oInfo.dims[0] || y >= oInfo.dims[1]) return;
    const dim_t i0 =
        iInfo.offset + x * iInfo.strides[0] + y * iInfo.strides[1] + batchId * iInfo.strides[3];
    const dim_t o0 = oInfo.offset + x + y * oInfo.strides[1] + batchId * oInfo.strides[3];
    const T a0 = in[i0];
    const T a1 = in[i0 + iInfo.strides[2]];
    const T a2 = in[i0 + 2 * iInfo.strides[2]];
    T c0, c1, c2;
    CONVERT_PIXEL(a0, a1, a2, &c0, &c1, &c2);
    out[o0] = c0;
    out[o0 + oInfo.strides[2]] = c1;
    out[o0 + 2 * oInfo.strides[2]] = c2;
}

/* The same conversion for a CPU device, which runs a work-group as a loop
   over its work-items: one work-item per piece of up to piece pixels of a
   row (axis 0: the pieces of row 0, then of row 1, ...) of one image of the
   batch (axis 1), its pixels in a loop along the row that the device's
   compiler runs as vector lanes. Each work-item then reads three and writes
   three long runs of memory, where a tile of short rows of every plane
   would keep many more streams open at once. Rows of unit stride get a loop
   of their own, so that their reads are whole vectors. */
__kernel void convert_rows(__global T *QL_RESTRICT out, KParam oInfo,
                           __global const T *QL_RESTRICT in, KParam iInfo, int piece) {
    const long pieces = (oInfo.dims[0] + piece - 1) / piece;
    const long id = get_global_id(0);
    if (id >= oInfo.dims[1] * pieces) return;
    const long y = id / pieces;
    const long x0 = (id - y * pieces) * piece;
    const long x1 = min(x0 + piece, oInfo.dims[0]);
    const long b = get_global_id(1);
    __global const T *a0 = in + iInfo.offset + y * iInfo.strides[1] + b * iInfo.strides[3];
    __global const T *a1 = a0 + iInfo.strides[2];
    __global const T *a2 = a1 + iInfo.strides[2];
    __global T *c0 = out + oInfo.offset + y * oInfo.strides[1] + b * oInfo.strides[3];
    __global T *c1 = c0 + oInfo.strides[2];
    __global T *c2 = c1 + oInfo.strides[2];
    const long s0 = iInfo.strides[0];
    if (s0 == 1) {
        for (long x = x0; x < x1; ++x) {
            T r0, r1, r2;
            CONVERT_PIXEL(a0[x], a1[x], a2[x], &r0, &r1, &r2);
            c0[x] = r0;
            c1[x] = r1;
            c2[x] = r2;
        }
        return;
    }
    for (long x = x0; x < x1; ++x) {
        T r0, r1, r2;
        CONVERT_PIXEL(a0[x * s0], a1[x * s0], a2[x * s0], &r0, &r1, &r2);
        c0[x] = r0;
        c1[x] = r1;
        c2[x] = r2;
    }
}
