/*
 * Grey-level dilation (isDilation 1) and erosion of images (morph) and
 * volumes (morph3d). Each work-group stages its pixels and a halo of
 * windLen / 2 (an argument) in local memory, positions outside the image reading the
 * nearest edge pixel, and every work-item folds the maximum or minimum of
 * its pixel and the neighbours the mask's non-zero elements select. Floating
 * types ignore a NaN operand (fmax, fmin).
 */
#if IS_FLOAT
#define MORPH_MAX(a, b) fmax(a, b)
#define MORPH_MIN(a, b) fmin(a, b)
#else
#define MORPH_MAX(a, b) max(a, b)
#define MORPH_MIN(a, b) min(a, b)
#endif
#if isDilation
#define MORPH_OP(a, b) MORPH_MAX(a, b)
#else
#define MORPH_OP(a, b) MORPH_MIN(a, b)
#endif

long clampIndex(long v, long extent) { return v < 0 ? 0 : (v >= extent ? extent - 1 : v); }

/* Axis 0 holds nBBS0 groups per image of dim 2, axis 1 nBBS1 per image of
   dim 3. */
__kernel void morph(__global T *out, KParam oInfo, __global const T *in, KParam iInfo,
                    __global const T *d_filt, KParam fInfo, __local T *tile, int windLen, int nBBS0,
                    int nBBS1) {
    const int HALO = windLen / 2;
    const int lx = get_local_id(0), ly = get_local_id(1);
    const int ls0 = get_local_size(0), ls1 = get_local_size(1);
    const int b2 = get_group_id(0) / nBBS0, b3 = get_group_id(1) / nBBS1;
    const long x0 = (long)(get_group_id(0) - b2 * nBBS0) * ls0;
    const long y0 = (long)(get_group_id(1) - b3 * nBBS1) * ls1;
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    d_filt += fInfo.offset;
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    const int tileX = ls0 + 2 * HALO, tileY = ls1 + 2 * HALO;
    for (int b = ly; b < tileY; b += ls1) {
        const long y = clampIndex(y0 + b - HALO, d1);
        for (int a = lx; a < tileX; a += ls0) {
            const long x = clampIndex(x0 + a - HALO, d0);
            tile[a + b * tileX] = in[x * iInfo.strides[0] + y * iInfo.strides[1]];
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    const long gx = x0 + lx, gy = y0 + ly;
    if (gx >= d0 || gy >= d1) return;
    T acc = tile[(lx + HALO) + (ly + HALO) * tileX];
    for (int j = 0; j < windLen; ++j) {
        for (int i = 0; i < windLen; ++i) {
            if (d_filt[i + j * windLen] != (T)0)
                acc = MORPH_OP(acc, tile[(lx + i) + (ly + j) * tileX]);
        }
    }
    out[oInfo.offset + gx * oInfo.strides[0] + gy * oInfo.strides[1] + b2 * oInfo.strides[2] +
        b3 * oInfo.strides[3]] = acc;
}

/* Axis 0 holds nBBS groups per volume of dim 3; axes 1 and 2 walk dims 1
   and 2. */
__kernel void morph3d(__global T *out, KParam oInfo, __global const T *in, KParam iInfo,
                      __global const T *d_filt, KParam fInfo, __local T *tile, int windLen,
                      int nBBS) {
    const int HALO = windLen / 2;
    const int lx = get_local_id(0), ly = get_local_id(1), lz = get_local_id(2);
    const int ls0 = get_local_size(0), ls1 = get_local_size(1), ls2 = get_local_size(2);
    const int b3 = get_group_id(0) / nBBS;
    const long x0 = (long)(get_group_id(0) - b3 * nBBS) * ls0;
    const long y0 = (long)get_group_id(1) * ls1, z0 = (long)get_group_id(2) * ls2;
    in += iInfo.offset + b3 * iInfo.strides[3];
    d_filt += fInfo.offset;
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1], d2 = iInfo.dims[2];
    const int tileX = ls0 + 2 * HALO, tileY = ls1 + 2 * HALO, tileZ = ls2 + 2 * HALO;
    for (int c = lz; c < tileZ; c += ls2) {
        const long z = clampIndex(z0 + c - HALO, d2);
        for (int b = ly; b < tileY; b += ls1) {
            const long y = clampIndex(y0 + b - HALO, d1);
            for (int a = lx; a < tileX; a += ls0) {
                const long x = clampIndex(x0 + a - HALO, d0);
                tile[a + (b + c * tileY) * tileX] =
                    in[x * iInfo.strides[0] + y * iInfo.strides[1] + z * iInfo.strides[2]];
            }
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    const long gx = x0 + lx, gy = y0 + ly, gz = z0 + lz;
    if (gx >= d0 || gy >= d1 || gz >= d2) return;
    T acc = tile[(lx + HALO) + ((ly + HALO) + (lz + HALO) * tileY) * tileX];
    for (int k = 0; k < windLen; ++k) {
        for (int j = 0; j < windLen; ++j) {
            for (int i = 0; i < windLen; ++i) {
                if (d_filt[i + (j + k * windLen) * windLen] != (T)0)
                    acc = MORPH_OP(acc, tile[(lx + i) + ((ly + j) + (lz + k) * tileY) * tileX]);
            }
        }
    }
    out[oInfo.offset + gx * oInfo.strides[0] + gy * oInfo.strides[1] + gz * oInfo.strides[2] +
        b3 * oInfo.strides[3]] = acc;
}

/* One pass of a window of ones along dimension dim (0 or 1) of every image:
   each pixel becomes the maximum or minimum of the windLen pixels centred
   on it along that dimension, positions outside the image reading the
   nearest edge pixel. A square mask of non-zero elements is this pass
   along dimension 0 followed by one along dimension 1: the two clamped
   coordinates are independent, so folding the folds of the rows is folding
   the window. One work-item per pixel; axis 2 walks the images of dims 2 and
   3; out is dense. */
__kernel void morphLine(__global T *out, KParam oInfo, __global const T *in, KParam iInfo,
                        int windLen, int dim) {
    const long x = get_global_id(0), y = get_global_id(1);
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    if (x >= d0 || y >= d1) return;
    const long b = get_global_id(2);
    const long b2 = b % iInfo.dims[2], b3 = b / iInfo.dims[2];
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    const long s0 = iInfo.strides[0], s1 = iInfo.strides[1];
    const int h = windLen / 2;
    T acc = in[x * s0 + y * s1];
    if (dim == 0) {
        for (int k = -h; k <= h; ++k) acc = MORPH_OP(acc, in[clampIndex(x + k, d0) * s0 + y * s1]);
    } else {
        for (int k = -h; k <= h; ++k) acc = MORPH_OP(acc, in[x * s0 + clampIndex(y + k, d1) * s1]);
    }
    out[oInfo.offset + x + y * oInfo.strides[1] + b * oInfo.strides[2]] = acc;
}

/* The same pass for a CPU device, which runs a work-group as a loop over its
   work-items: one work-item per output row y (axis 0) of image b (axis 1)
   folds whole rows, one window offset at a time, so that the loop over a
   row is plain and vectorises; only the offsets that reach past an edge of
   dimension 0 read the edge pixel for the positions beyond it. */
__kernel void morphRows(__global T *out, KParam oInfo, __global const T *in, KParam iInfo,
                        int windLen, int dim) {
    const long y = get_global_id(0), d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    if (y >= d1) return;
    const long b = get_global_id(1);
    const long b2 = b % iInfo.dims[2], b3 = b / iInfo.dims[2];
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    __global T *o = out + oInfo.offset + y * oInfo.strides[1] + b * oInfo.strides[2];
    const long s0 = iInfo.strides[0], s1 = iInfo.strides[1];
    const int h = windLen / 2;
    __global const T *row = in + y * s1;
    for (long x = 0; x < d0; ++x) o[x] = row[x * s0];
    for (int k = -h; k <= h; ++k) {
        if (dim == 0) {
            const long lo = min(d0, (long)max(0, -k)), hi = max(lo, d0 - max(0, k));
            for (long x = lo; x < hi; ++x) o[x] = MORPH_OP(o[x], row[(x + k) * s0]);
            const T first = row[0], last = row[(d0 - 1) * s0];
            for (long x = 0; x < lo; ++x) o[x] = MORPH_OP(o[x], first);
            for (long x = hi; x < d0; ++x) o[x] = MORPH_OP(o[x], last);
        } else {
            __global const T *src = in + clampIndex(y + k, d1) * s1;
            for (long x = 0; x < d0; ++x) o[x] = MORPH_OP(o[x], src[x * s0]);
        }
    }
}
