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

/* The CPU form. Every pixel folds its operands in the order of the two
   passes (its own value first, then the window's offsets in turn), so the
   values are those of the per-pixel kernels. Types of four or eight bytes
   fold LANES (8) pixels of a row at a time as the lanes of vectors, in
   registers; narrower ones (LANES 0) fold whole rows one operand at a time,
   a plain loop that the compiler turns into wider lanes than a vector store
   of theirs would give. */
#define PASTE_(a, b) a##b
#define PASTE(a, b) PASTE_(a, b)
#if LANES
typedef PASTE(T, LANES) TV;
#define LOADV PASTE(vload, LANES)
#define STOREV PASTE(vstore, LANES)
#endif

/* The fold of pixel x of a row of d0 (stride s0) with its window of offsets
   -h to h, positions past an edge reading the edge pixel. */
inline T foldAt(__global const T *row, long s0, long d0, int h, long x) {
    T acc = row[x * s0];
    for (int k = -h; k <= h; ++k) acc = MORPH_OP(acc, row[clampIndex(x + k, d0) * s0]);
    return acc;
}

/* o[x] becomes the fold of o[x] and row[x + k] (stride s0) at each of the d0
   positions of a dense row o, the positions past an edge reading the edge
   pixel. */
inline void foldShifted(__global T *QL_RESTRICT o, __global const T *QL_RESTRICT row, long s0,
                        long d0, int k) {
    const long lo = min(d0, (long)max(0, -k)), hi = max(lo, d0 - max(0, k));
    for (long x = lo; x < hi; ++x) o[x] = MORPH_OP(o[x], row[(x + k) * s0]);
    const T first = row[0], last = row[(d0 - 1) * s0];
    for (long x = 0; x < lo; ++x) o[x] = MORPH_OP(o[x], first);
    for (long x = hi; x < d0; ++x) o[x] = MORPH_OP(o[x], last);
}

/* The pass along dimension 0 of a row into the dense row o. */
inline void foldRow(__global T *QL_RESTRICT o, __global const T *QL_RESTRICT row, long s0, long d0,
                    int h) {
#if LANES
    const long lo = min(d0, (long)h), hi = max(lo, d0 - h);
    long x = 0;
    for (; x < lo; ++x) o[x] = foldAt(row, s0, d0, h, x);
    if (s0 == 1) {
        for (; x + LANES <= hi; x += LANES) {
            TV acc = LOADV(0, row + x);
            for (int k = -h; k <= h; ++k) acc = MORPH_OP(acc, LOADV(0, row + x + k));
            STOREV(acc, 0, o + x);
        }
    }
    for (; x < d0; ++x) o[x] = foldAt(row, s0, d0, h, x);
#else
    for (long x = 0; x < d0; ++x) o[x] = row[x * s0];
    for (int k = -h; k <= h; ++k) foldShifted(o, row, s0, d0, k);
#endif
}

/* The pass along dimension 1 into the dense row o: o[x] = mid[x] folded
   with src[k][x] for k = 0 to n - 1 in turn (rows of stride s0). */
inline void foldColumn(__global T *QL_RESTRICT o, __global const T *mid,
                       __global const T *const *src, int n, long s0, long d0) {
    long x = 0;
#if LANES
    if (s0 == 1) {
        for (; x + LANES <= d0; x += LANES) {
            TV acc = LOADV(0, mid + x);
            for (int k = 0; k < n; ++k) acc = MORPH_OP(acc, LOADV(0, src[k] + x));
            STOREV(acc, 0, o + x);
        }
    }
    for (; x < d0; ++x) {
        T acc = mid[x * s0];
        for (int k = 0; k < n; ++k) acc = MORPH_OP(acc, src[k][x * s0]);
        o[x] = acc;
    }
#else
    for (; x < d0; ++x) o[x] = mid[x * s0];
    for (int k = 0; k < n; ++k) {
        __global const T *QL_RESTRICT row = src[k];
        for (x = 0; x < d0; ++x) o[x] = MORPH_OP(o[x], row[x * s0]);
    }
#endif
}

/* The fold of morph at pixel (x, y) of the image at in, by pixel. */
inline T foldMasked(__global const T *in, KParam iInfo, __global const T *d_filt, int windLen,
                    long x, long y) {
    const long s0 = iInfo.strides[0], s1 = iInfo.strides[1];
    const int h = windLen / 2;
    T acc = in[x * s0 + y * s1];
    for (int j = 0; j < windLen; ++j)
        for (int i = 0; i < windLen; ++i)
            if (d_filt[i + j * windLen] != (T)0)
                acc = MORPH_OP(acc, in[clampIndex(x + i - h, iInfo.dims[0]) * s0 +
                                       clampIndex(y + j - h, iInfo.dims[1]) * s1]);
    return acc;
}

/* The whole morphology of an image for a CPU device, in one launch and with
   no read of the mask by the host: one work-item per band of `band`
   consecutive output rows (axis 0) of image b (axis 1), out dense. Each
   reads the mask. When every element is non-zero the window is a full
   square, and the band folds as the two passes would: the pass along
   dimension 0 of each source row goes once into a ring of windLen rows of
   the work-item's own part of scratch (row r in slot r % windLen, which
   holds the distinct rows of any window), and each output row folds the
   ring's rows of its window along dimension 1. Otherwise each output pixel
   folds, in the order of morph (mask row j, then element i), the pixels of
   the selected offsets, a row of them at a time. */
__kernel void morphBands(__global T *out, KParam oInfo, __global const T *in, KParam iInfo,
                         __global const T *d_filt, KParam fInfo, __global T *scratch, int windLen,
                         int band) {
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    const long y0 = (long)get_global_id(0) * band;
    if (y0 >= d1) return;
    const long y1 = min(d1, y0 + band), b = get_global_id(1);
    const long b2 = b % iInfo.dims[2], b3 = b / iInfo.dims[2];
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    d_filt += fInfo.offset;
    __global T *image = out + oInfo.offset + b * oInfo.strides[2];
    const long s0 = iInfo.strides[0], s1 = iInfo.strides[1];
    const int h = windLen / 2;
    int full = 1;
    for (int t = 0; t < windLen * windLen; ++t) full &= d_filt[t] != (T)0;
    /* One pointer per element of the largest mask, 19 x 19. */
    __global const T *src[19 * 19];
    if (!full) {
        /* Pixels [lo, hi) of a row have every offset inside the row: there
           each selected offset folds as a shifted source row. */
        const long lo = min(d0, (long)h), hi = max(lo, d0 - h);
        for (long y = y0; y < y1; ++y) {
            __global T *o = image + y * oInfo.strides[1];
            __global const T *mid = in + y * s1;
            int n = 0;
            for (int j = 0; j < windLen; ++j)
                for (int i = 0; i < windLen; ++i)
                    if (d_filt[i + j * windLen] != (T)0)
                        src[n++] = in + clampIndex(y + j - h, d1) * s1 + (lo + i - h) * s0;
            if (hi > lo) foldColumn(o + lo, mid + lo * s0, src, n, s0, hi - lo);
            for (long x = 0; x < lo; ++x) o[x] = foldMasked(in, iInfo, d_filt, windLen, x, y);
            for (long x = max(lo, hi); x < d0; ++x)
                o[x] = foldMasked(in, iInfo, d_filt, windLen, x, y);
        }
        return;
    }
    __global T *ring =
        scratch + (b * (long)get_global_size(0) + (long)get_global_id(0)) * windLen * d0;
    long next = max(0L, y0 - h);
    for (long y = y0; y < y1; ++y) {
        for (const long last = min(d1 - 1, y + h); next <= last; ++next)
            foldRow(ring + (next % windLen) * d0, in + next * s1, s0, d0, h);
        for (int k = -h; k <= h; ++k) src[k + h] = ring + (clampIndex(y + k, d1) % windLen) * d0;
        foldColumn(image + y * oInfo.strides[1], ring + (y % windLen) * d0, src, windLen, 1, d0);
    }
}
