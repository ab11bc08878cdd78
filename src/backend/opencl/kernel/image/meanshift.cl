/*
 * The mean shift of every pixel's colour: CH channels of dim 2 together (a
 * colour image, dim 3 the batch) or one (every plane of dims 2 and 3 on its
 * own). At most iter times the colour moves to the mean of the window
 * colours within squared distance cvar of it, the window (2 radius + 1)^2
 * pixels about the pixel, outside positions reading the nearest edge pixel;
 * it stops when no colour is within the distance or the change is at most
 * 1 (the walk of image/meanshift_rules.h, embedded in front of this text).
 * All arithmetic is single precision: the tile in localMem holds floats.
 * T is the element type; CONV, when defined, the conversion of a colour
 * back to an integer T (toward zero, saturating).
 */

long clampIndex(long v, long extent) { return v < 0 ? 0 : (v >= extent ? extent - 1 : v); }

/* Axis 0 holds nBBS0 groups per image (per plane of dim 2 for grey), axis 1
   nBBS1 per image of dim 3. */
__kernel void meanshift(__global T *d_dst, KParam oInfo, __global const T *d_src, KParam iInfo,
                        __local float *localMem, int radius, float cvar, unsigned iter, int nBBS0,
                        int nBBS1) {
    const int lx = get_local_id(0), ly = get_local_id(1);
    const int ls0 = get_local_size(0), ls1 = get_local_size(1);
    const int side = ls0 + 2 * radius;
    const int plane = side * side;
    const int b2 = get_group_id(0) / nBBS0, b3 = get_group_id(1) / nBBS1;
    const long x0 = (long)(get_group_id(0) - b2 * nBBS0) * ls0;
    const long y0 = (long)(get_group_id(1) - b3 * nBBS1) * ls1;
    __global const T *src = d_src + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    for (int b = ly; b < side; b += ls1) {
        const long y = clampIndex(y0 + b - radius, d1);
        for (int a = lx; a < side; a += ls0) {
            __global const T *px =
                src + clampIndex(x0 + a - radius, d0) * iInfo.strides[0] + y * iInfo.strides[1];
            for (int k = 0; k < CH; ++k)
                localMem[k * plane + a + b * side] = (float)px[k * iInfo.strides[2]];
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    const long gx = x0 + lx, gy = y0 + ly;
    if (gx >= d0 || gy >= d1) return;
    __local const float *centre = localMem + (lx + radius) + (ly + radius) * side;
    float c[CH];
    ql_mean_shift(centre, c, side, plane, radius, cvar, iter);
    __global T *dst = d_dst + oInfo.offset + b2 * oInfo.strides[2] + b3 * oInfo.strides[3] +
                      gx * oInfo.strides[0] + gy * oInfo.strides[1];
    for (int k = 0; k < CH; ++k) {
#ifdef CONV
        dst[k * oInfo.strides[2]] = CONV(c[k]);
#else
        dst[k * oInfo.strides[2]] = (T)c[k];
#endif
    }
}
