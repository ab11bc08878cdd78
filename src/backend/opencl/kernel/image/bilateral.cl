/*
 * The bilateral filter of every plane (dims 2 and 3 a batch) on its own:
 * each pixel becomes sum(w v) / sum(w) over its (2 radius + 1)^2 window,
 * positions outside the plane reading the nearest edge pixel, with w the
 * spatial weight exp(-(dx^2 + dy^2) / (2 sigma_space^2)) times the range
 * weight exp(-(v - centre)^2 / (2 sigma_color^2)), both in single precision.
 * Each work-group stages its 16 x 16 pixels and a halo of radius in
 * localMem, and the spatial weights in gauss2d. inType is the input's type,
 * outType that of the output, the tile and the sums.
 */

long clampIndex(long v, long extent) { return v < 0 ? 0 : (v >= extent ? extent - 1 : v); }

float gaussian1d(float x, float variance) { return exp((x * x) / (-2.0f * variance)); }

/* Axis 0 holds nBBS0 groups per plane of dim 2, axis 1 nBBS1 per plane of
   dim 3. */
__kernel void bilateral(__global outType *d_dst, KParam oInfo, __global const inType *d_src,
                        KParam iInfo, __local outType *localMem, __local outType *gauss2d,
                        float sigma_space, float sigma_color, int radius, int nBBS0, int nBBS1) {
    const int window_size = 2 * radius + 1;
    const int lx = get_local_id(0), ly = get_local_id(1);
    const int ls0 = get_local_size(0), ls1 = get_local_size(1);
    const int shrdLen = ls0 + 2 * radius;
    const float variance_space = sigma_space * sigma_space;
    const float variance_range = sigma_color * sigma_color;
    const int b2 = get_group_id(0) / nBBS0, b3 = get_group_id(1) / nBBS1;
    const long x0 = (long)(get_group_id(0) - b2 * nBBS0) * ls0;
    const long y0 = (long)(get_group_id(1) - b3 * nBBS1) * ls1;
    __global const inType *src =
        d_src + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    for (int j = ly; j < window_size; j += ls1)
        for (int i = lx; i < window_size; i += ls0) {
            const int x = i - radius, y = j - radius;
            gauss2d[i + j * window_size] =
                (outType)exp((float)(x * x + y * y) / (-2.0f * variance_space));
        }
    for (int b = ly; b < shrdLen; b += ls1) {
        const long y = clampIndex(y0 + b - radius, d1);
        for (int a = lx; a < shrdLen; a += ls0) {
            const long x = clampIndex(x0 + a - radius, d0);
            localMem[a + b * shrdLen] = (outType)src[x * iInfo.strides[0] + y * iInfo.strides[1]];
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    const long gx = x0 + lx, gy = y0 + ly;
    if (gx >= d0 || gy >= d1) return;
    __local const outType *win = localMem + lx + ly * shrdLen;
    const outType centre = win[radius + radius * shrdLen];
    outType res = 0, norm = 0;
    for (int wj = 0; wj < window_size; ++wj)
        for (int wi = 0; wi < window_size; ++wi) {
            const outType v = win[wi + wj * shrdLen];
            const float g = gaussian1d((float)(centre - v), variance_range);
            const outType w = gauss2d[wi + wj * window_size] * (outType)g;
            norm += w;
            res = fma(v, w, res);
        }
    d_dst[oInfo.offset + gx * oInfo.strides[0] + gy * oInfo.strides[1] + b2 * oInfo.strides[2] +
          b3 * oInfo.strides[3]] = res / norm;
}
