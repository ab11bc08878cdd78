/*
 * The median of every pixel's w x w window (w odd, an argument), every image of
 * the batch (dims 2 and 3) on its own. Each work-group stages its 16 x 16
 * pixels and a halo of w / 2; outside positions read zero (PAD_SYM 0) or
 * mirror once about the edge element and are clamped into the image
 * (PAD_SYM 1). Each work-item ranks order-preserving unsigned keys K of its
 * window's values (NaN above every number) and takes the one of rank
 * (w w - 1) / 2.
 */

#if IS_DOUBLE
K keyOf(T v) {
    if (isnan(v)) return (K)(-1);
    const K u = as_ulong(v);
    return (u >> 63) ? ~u : (u | ((K)1 << 63));
}
T valueOf(K k) { return as_double((k >> 63) ? (k & ~((K)1 << 63)) : ~k); }
#elif IS_FLOAT
K keyOf(T v) {
    if (isnan(v)) return (K)(-1);
    const K u = as_uint(v);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}
T valueOf(K k) { return as_float((k & 0x80000000u) ? (k & 0x7fffffffu) : ~k); }
#elif IS_SIGNED
K keyOf(T v) { return (((K)v) & KMASK) ^ ((K)1 << (KBITS - 1)); }
T valueOf(K k) { return (T)(k ^ ((K)1 << (KBITS - 1))); }
#else
K keyOf(T v) { return (K)v; }
T valueOf(K k) { return (T)k; }
#endif

long borderIndex(long x, long d) {
#if PAD_SYM
    if (x < 0) x = -x;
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
    int rank = (w * w - 1) / 2;
    K result = 0;
    if (w * w <= KBITS) {
        /* Few cells: the cell with at most rank smaller cells and more than rank
           smaller or equal ones. */
        for (int c = 0; c < w * w; ++c) {
            const K kc = keyOf(win[(c % w) + (c / w) * tileX]);
            int less = 0, equal = 0;
            for (int j = 0; j < w; ++j)
                for (int i = 0; i < w; ++i) {
                    const K k = keyOf(win[i + j * tileX]);
                    less += k < kc;
                    equal += k == kc;
                }
            if (less <= rank && rank < less + equal) {
                result = kc;
                break;
            }
        }
    } else {
        /* Bit by bit from the top: the count of cells sharing the bits found so
           far with a 0 next says which way the rank lies. */
        for (int bit = KBITS - 1; bit >= 0; --bit) {
            const K high = bit == KBITS - 1 ? (K)0 : (((K)(-1)) << (bit + 1));
            int zeros = 0;
            for (int j = 0; j < w; ++j)
                for (int i = 0; i < w; ++i) {
                    const K k = keyOf(win[i + j * tileX]);
                    zeros += ((k & high) == result) && !((k >> bit) & (K)1);
                }
            if (rank >= zeros) {
                result |= (K)1 << bit;
                rank -= zeros;
            }
        }
    }
    out[oInfo.offset + gx * oInfo.strides[0] + gy * oInfo.strides[1] + b2 * oInfo.strides[2] +
        b3 * oInfo.strides[3]] = valueOf(result);
}
