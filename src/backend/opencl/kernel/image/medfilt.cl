/*
 * The median of every pixel's w x w window (w odd, an argument), every image of
 * the batch (dims 2 and 3) on its own. Each work-group stages its 16 x 16
 * pixels and a halo of w / 2; outside positions read zero (PAD_SYM 0) or
 * mirror once about the edge element and are clamped into the image
 * (PAD_SYM 1). Each work-item ranks order-preserving unsigned keys K of its
 * window's values (NaN above every number; medfilt_defs.cl) and takes the
 * one of rank (w w - 1) / 2 (image/median_rank_rules.h, embedded in front
 * of this text).
 */

long borderIndex(long x, long d) {
#if PAD_SYM
    /* The library's absolute value, not a negation under a test: the race
       checker's simulator cannot load the instruction a compiler makes of
       the latter. */
    x = (long)abs(x);
    if (x >= d) x = 2 * (d - 1) - x;
    return x < 0 ? 0 : (x >= d ? d - 1 : x);
#else
    return (x < 0 || x >= d) ? -1 : x;
#endif
}

/* Axis 0 holds nBBS0 groups per image of dim 2, axis 1 nBBS1 per image of
   dim 3. */
__kernel void medfilt(__global T *out, KParam oInfo, __global const T *in, KParam iInfo,
                      __local T *tile, int w, int nBBS0, int nBBS1) {
    const int HALF = w / 2;
    const int lx = get_local_id(0), ly = get_local_id(1);
    const int ls0 = get_local_size(0), ls1 = get_local_size(1);
    const int b2 = get_group_id(0) / nBBS0, b3 = get_group_id(1) / nBBS1;
    const long x0 = (long)(get_group_id(0) - b2 * nBBS0) * ls0;
    const long y0 = (long)(get_group_id(1) - b3 * nBBS1) * ls1;
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    const int tileX = ls0 + 2 * HALF, tileY = ls1 + 2 * HALF;
    for (int b = ly; b < tileY; b += ls1) {
        const long y = borderIndex(y0 + b - HALF, d1);
        for (int a = lx; a < tileX; a += ls0) {
            const long x = borderIndex(x0 + a - HALF, d0);
            tile[a + b * tileX] =
                (x < 0 || y < 0) ? (T)0 : in[x * iInfo.strides[0] + y * iInfo.strides[1]];
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    const long gx = x0 + lx, gy = y0 + ly;
    if (gx >= d0 || gy >= d1) return;
    __local const T *win = tile + lx + ly * tileX;
    const K result = ql_window_median_key(win, tileX, w);
    out[oInfo.offset + gx * oInfo.strides[0] + gy * oInfo.strides[1] + b2 * oInfo.strides[2] +
        b3 * oInfo.strides[3]] = valueOf(result);
}

#ifdef W
/* The median of a W x W window (3 or 5, a build option) by the selection
   network of the embedded rules, reading the window straight from the
   image: no local tile and no barrier. The same keys, hence the same
   results, as medfilt. */
#define QL_MEDIAN_EXCHANGE(a, b) \
    {                            \
        const K lo_ = min(a, b); \
        (b) = max(a, b);         \
        (a) = lo_;               \
    }

/* The middle of the W x W keys p (reordered in place) by the selection
   network. */
__attribute__((always_inline)) T networkMedian(K *p) {
#if W == 3
    QL_MEDIAN9(p);
#else
    QL_MEDIAN25(p);
#endif
    return valueOf(p[(W * W) / 2]);
}

/* The median at column x of the window whose rows start at rows[j] (keep[j]
   0 for a row outside the image, read as zeros); edge says that columns
   can fall outside the image, else x lies W / 2 or more inside it. */
__attribute__((always_inline)) T medianAt(__global const T *const *rows, const bool *keep, long x,
                                          long d0, long s0, bool edge) {
    K p[W * W];
#pragma unroll
    for (int i = 0; i < W; ++i) {
        const long sx = edge ? borderIndex(x + i - W / 2, d0) : x + i - W / 2;
#pragma unroll
        for (int j = 0; j < W; ++j)
            p[i + j * W] = keyOf((keep[j] && sx >= 0) ? rows[j][sx * s0] : (T)0);
    }
    return networkMedian(p);
}

/* The same median at column x, W / 2 or more inside a row of dense columns
   (stride 1): every read is inside the image (a row outside it reads the
   clamped row and takes zeros instead), so the loop over x vectorises. */
__attribute__((always_inline)) T medianInner(__global const T *const *rows, const bool *keep,
                                             long x) {
    K p[W * W];
#pragma unroll
    for (int i = 0; i < W; ++i) {
#pragma unroll
        for (int j = 0; j < W; ++j) {
            const K k = keyOf(rows[j][x + i - W / 2]);
            p[i + j * W] = keep[j] ? k : keyOf((T)0);
        }
    }
    return networkMedian(p);
}

/* Row y (axis 1) of the window rows around it in image b (axis 2). */
void windowRows(__global const T **rows, bool *keep, __global const T *in, KParam iInfo, long y,
                long b) {
    const long b2 = b % iInfo.dims[2], b3 = b / iInfo.dims[2];
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    for (int j = 0; j < W; ++j) {
        const long sy = borderIndex(y + j - W / 2, iInfo.dims[1]);
        keep[j] = sy >= 0;
        rows[j] = in + (sy < 0 ? 0 : sy) * iInfo.strides[1];
    }
}

/* One work-item per pixel (axes 0 and 1, axis 2 the images of dims 2 and
   3), for a GPU. */
__kernel void medfiltNet(__global T *out, KParam oInfo, __global const T *in, KParam iInfo) {
    const long x = get_global_id(0), y = get_global_id(1), b = get_global_id(2);
    const long d0 = iInfo.dims[0];
    if (x >= d0 || y >= iInfo.dims[1]) return;
    __global const T *rows[W];
    bool keep[W];
    windowRows(rows, keep, in, iInfo, y, b);
    const bool edge = x < W / 2 || x >= d0 - W / 2;
    out[oInfo.offset + x + y * oInfo.strides[1] + b * oInfo.strides[2]] =
        medianAt(rows, keep, x, d0, iInfo.strides[0], edge);
}

/* One work-item per row (axis 0, axis 1 the images), for a CPU device,
   which runs a work-group as a loop over its work-items: the loop over the
   inner columns of a row reads no border and, over dense columns,
   vectorises. */
__kernel void medfiltNetRows(__global T *restrict out, KParam oInfo, __global const T *restrict in,
                             KParam iInfo) {
    const long y = get_global_id(0), b = get_global_id(1);
    const long d0 = iInfo.dims[0], s0 = iInfo.strides[0];
    if (y >= iInfo.dims[1]) return;
    __global const T *rows[W];
    bool keep[W];
    windowRows(rows, keep, in, iInfo, y, b);
    __global T *o = out + oInfo.offset + y * oInfo.strides[1] + b * oInfo.strides[2];
    const long lo = min((long)(W / 2), d0), hi = max(lo, d0 - W / 2);
    for (long x = 0; x < lo; ++x) o[x] = medianAt(rows, keep, x, d0, s0, true);
    if (s0 == 1)
        for (long x = lo; x < hi; ++x) o[x] = medianInner(rows, keep, x);
    else
        for (long x = lo; x < hi; ++x) o[x] = medianAt(rows, keep, x, d0, s0, false);
    for (long x = hi; x < d0; ++x) o[x] = medianAt(rows, keep, x, d0, s0, true);
}
#endif

#ifdef HIST_ROWS
/* The median of a w x w window of one-byte keys (w of 7 to MAX_W, an
   argument) for a CPU device: one work-item per row (axis 0, axis 1 the
   images) walks along it with the counts of the window's 256 key values,
   taking out the column that leaves and adding the one that enters at each
   step, and moves the median from the one before until the count of
   smaller keys is at most the rank and that of smaller and equal ones is
   above it. Border positions read as in medfilt, hence the same keys and
   the same results. */

/* Adds sign (1 or -1) for each key of the window column at image column x
   (borderIndex's, -1 for zeros), counting in *below the keys below m. */
void histColumn(uint *counts, int *below, __global const T *const *rows, const bool *keep, int w,
                long x, long s0, int sign, uint m) {
    for (int j = 0; j < w; ++j) {
        const uint k = (uint)keyOf((keep[j] && x >= 0) ? rows[j][x * s0] : (T)0);
        counts[k] += sign;
        *below += k < m ? sign : 0;
    }
}

__kernel void medfiltHistRows(__global T *restrict out, KParam oInfo, __global const T *restrict in,
                              KParam iInfo, int w) {
    const long y = get_global_id(0), b = get_global_id(1);
    const long d0 = iInfo.dims[0], s0 = iInfo.strides[0];
    if (y >= iInfo.dims[1]) return;
    const int reach = w / 2, rank = (w * w - 1) / 2;
    const long b2 = b % iInfo.dims[2], b3 = b / iInfo.dims[2];
    __global const T *base = in + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    __global const T *rows[MAX_W];
    bool keep[MAX_W];
    for (int j = 0; j < w; ++j) {
        const long sy = borderIndex(y + j - reach, iInfo.dims[1]);
        keep[j] = sy >= 0;
        rows[j] = base + (sy < 0 ? 0 : sy) * iInfo.strides[1];
    }
    uint counts[256];
    for (int k = 0; k < 256; ++k) counts[k] = 0;
    uint m = 0;
    int below = 0;
    for (long c = -reach; c <= reach; ++c)
        histColumn(counts, &below, rows, keep, w, borderIndex(c, d0), s0, 1, m);
    __global T *o = out + oInfo.offset + y * oInfo.strides[1] + b * oInfo.strides[2];
    for (long x = 0; x < d0; ++x) {
        if (x > 0) {
            histColumn(counts, &below, rows, keep, w, borderIndex(x - 1 - reach, d0), s0, -1, m);
            histColumn(counts, &below, rows, keep, w, borderIndex(x + reach, d0), s0, 1, m);
        }
        while (below > rank) below -= (int)counts[--m];
        while (below + (int)counts[m] <= rank) below += (int)counts[m++];
        o[x] = valueOf((K)m);
    }
}
#endif
