/*
 * Resize of every plane: one work-item per output element; axis 0 holds b0
 * groups per image of dimension 2, axis 1 b1 groups per image of dimension
 * 3. INTERP names the rule (NEAREST, BILINEAR, LOWER); the bilinear blend
 * takes single-precision weights, samples and sums in VT, CONV converts it
 * back to T's range toward zero (empty for floating types), and it is kept
 * within its samples (resize_store).
 */
#define NEAREST 0
#define BILINEAR 2
#define LOWER 4

/* The bilinear blend v of the samples t1 to t4 as T, kept within them (the
   rule of sampling.h's QL_BLEND_KEPT), so that equal samples give
   themselves: an integer blend (INTEGRAL 1) after its conversion, in T;
   complex blends (CPLX 1) by QL_BLEND_SAME. */
inline T resize_store(const VT v, const T t1, const T t2, const T t3, const T t4) {
#if CPLX
    const bool same = QL_BLEND_SAME(t1, t1) && QL_BLEND_SAME(t1, t2) && QL_BLEND_SAME(t1, t3) &&
                      QL_BLEND_SAME(t1, t4);
    return same ? t1 : v;
#else
    const T lo = QL_BLEND_LOWER(QL_BLEND_LOWER(t1, t2), QL_BLEND_LOWER(t3, t4));
    const T hi = QL_BLEND_UPPER(QL_BLEND_UPPER(t1, t2), QL_BLEND_UPPER(t3, t4));
#if INTEGRAL
    return QL_BLEND_WITHIN((T)CONV(v), lo, hi);
#else
    return QL_BLEND_KEPT(v, lo, hi, (t1 + t2) + (t3 + t4));
#endif
#endif
}

/* The bilinear pixel of the samples t1 (base), t2 (next along dimension 1),
   t3 (next along dimension 0) and t4 at the fractions a (along dimension 1)
   and b (along dimension 0): single-precision weights, the blend in VT, a
   sample of weight 0 left out of the blend and, standing as t1, out of the
   range that keeps it. */
inline T resize_blend(const float a, const float b, const T t1, const T t2, const T t3,
                      const T t4) {
    const WT w1 = (WT)((1.0f - a) * (1.0f - b)), w2 = (WT)(a * (1.0f - b)),
             w3 = (WT)((1.0f - a) * b), w4 = (WT)(a * b);
    const VT v = QL_BLEND_TERM(w1, (VT)t1, (VT)0) + QL_BLEND_TERM(w2, (VT)t2, (VT)0) +
                 QL_BLEND_TERM(w3, (VT)t3, (VT)0) + QL_BLEND_TERM(w4, (VT)t4, (VT)0);
    return resize_store(v, t1, QL_BLEND_TAKEN(w2, t2, t1), QL_BLEND_TAKEN(w3, t3, t1),
                        QL_BLEND_TAKEN(w4, t4, t1));
}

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
    const long s1 = in.strides[1];
    dst[ox + oy * out.strides[1]] =
        resize_blend(ay.frac, ax.frac, src[ax.i0 + ay.i0 * s1], src[ax.i0 + ay.i1 * s1],
                     src[ax.i1 + ay.i0 * s1], src[ax.i1 + ay.i1 * s1]);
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

/* Stores that skip the cache, where the compiler offers them with a fence:
   a plain store of an image larger than the cache first reads each line
   into it, which on a CPU device costs nearly as much as a copy. */
#define RESIZE_STREAM 0
#if defined(__has_builtin) && !defined(QL_NO_HINTS)
#if __has_builtin(__builtin_nontemporal_store) && __has_builtin(__builtin_ia32_sfence)
#undef RESIZE_STREAM
#define RESIZE_STREAM 1
#endif
#endif

/* The source of one output row: the lines the row reads (row1 only for
   BILINEAR), the row's fraction toward row1, and the extent and step of
   dimension 0. */
typedef struct {
    __global const T *row0;
    __global const T *row1;
    float a;
    float xf;
    long n;
} resize_row;

/* Output pixel ox of a row, with the arithmetic of resize_kernel. */
inline T resize_pixel(const resize_row r, const int ox) {
#if INTERP == BILINEAR
    const ql_resize_axis ax = ql_resize_bilinear_axis(ox, r.xf, r.n);
    return resize_blend(r.a, ax.frac, r.row0[ax.i0], r.row1[ax.i0], r.row0[ax.i1], r.row1[ax.i1]);
#elif INTERP == NEAREST
    return r.row0[ql_resize_nearest(ox, r.xf, r.n)];
#else
    return r.row0[ql_resize_lower(ox, r.xf, r.n)];
#endif
}

#if RESIZE_LANES
#if defined(__has_builtin) && defined(__AVX2__) && __has_builtin(__builtin_ia32_permvarsf256)
/* Lane i of the result: lane k[i] of l. */
inline float8 resize_pick8(const float8 l, const int8 k) {
    return __builtin_ia32_permvarsf256(l, k);
}
#else
inline float8 resize_pick8(const float8 l, const int8 k) { return shuffle(l, as_uint8(k)); }
#endif
/* Lane i of the result: lane k[i] of the sixteen in lo and hi. */
inline float8 resize_pick16(const float8 lo, const float8 hi, const int8 k) {
    return select(resize_pick8(lo, k & 7), resize_pick8(hi, k & 7), k > (int8)(7));
}

/* resize_blend of eight single-precision lanes, from their weights. */
inline float8 resize_blend8(const float8 w1, const float8 w2, const float8 w3, const float8 w4,
                            const float8 p1, const float8 p2, const float8 p3, const float8 p4) {
    const float8 v = ql_term8(w1, p1) + ql_term8(w2, p2) + ql_term8(w3, p3) + ql_term8(w4, p4);
    const float8 q2 = ql_taken8(w2, p2, p1), q3 = ql_taken8(w3, p3, p1), q4 = ql_taken8(w4, p4, p1);
    const float8 lo = QL_BLEND_LOWER(QL_BLEND_LOWER(p1, q2), QL_BLEND_LOWER(q3, q4));
    const float8 hi = QL_BLEND_UPPER(QL_BLEND_UPPER(p1, q2), QL_BLEND_UPPER(q3, q4));
    return QL_BLEND_KEPT(v, lo, hi, (p1 + q2) + (q3 + q4));
}

/* Eight bilinear pixels of a single-precision row from ox on, lane by lane
   the arithmetic of resize_pixel: since no position is negative, the floor
   of one is its conversion; where the cells lie within 8 (or 16) pixels of
   the row from the first one's base on, those pixels are read as one (or
   two) vectors per source line and picked from, instead of 32 loads of single
   pixels. Those pixels lying inside the row, no cell is clamped at its end.
   Gives 0 (and leaves v) where the cells do not lie so. */
inline __attribute__((always_inline)) int resize_lanes(const resize_row r, const int ox,
                                                       float8 *v) {
    const float8 p = convert_float8((int8)(ox) + (int8)(0, 1, 2, 3, 4, 5, 6, 7)) * r.xf;
    const int8 i0 = convert_int8(p);
    const int base = i0.s0, span = i0.s7 + 2 - base;
    if (span > 16 || (long)base + (span > 8 ? 16 : 8) > r.n) return 0;
    const int8 k0 = i0 - (int8)(base), k1 = k0 + (int8)(1);
    const float8 b = p - convert_float8(i0);
    const float a = r.a;
    const float8 w1 = (1.0f - a) * (1.0f - b), w2 = a * (1.0f - b), w3 = (1.0f - a) * b, w4 = a * b;
    __global const T *s0 = r.row0 + base, *s1 = r.row1 + base;
    float8 p1, p2, p3, p4;
    if (span > 8) {
        const float8 lo0 = vload8(0, s0), hi0 = vload8(1, s0), lo1 = vload8(0, s1),
                     hi1 = vload8(1, s1);
        p1 = resize_pick16(lo0, hi0, k0);
        p2 = resize_pick16(lo1, hi1, k0);
        p3 = resize_pick16(lo0, hi0, k1);
        p4 = resize_pick16(lo1, hi1, k1);
    } else {
        const float8 l0 = vload8(0, s0), l1 = vload8(0, s1);
        p1 = resize_pick8(l0, k0);
        p2 = resize_pick8(l1, k0);
        p3 = resize_pick8(l0, k1);
        p4 = resize_pick8(l1, k1);
    }
    *v = resize_blend8(w1, w2, w3, w4, p1, p2, p3, p4);
    return 1;
}

/* The same eight pixels where the step xf is exactly 2 and the output row holds
   at most 2^24 pixels: every position 2 (ox + i) is then exact, an even
   pixel with fraction 0, so the cells are the pairs of the sixteen pixels
   from 2 ox on, read as two vectors per source line and split into their
   even and odd pixels; the weights and the blend are resize_lanes' own.
   Gives 0 (and leaves v) where those pixels pass the end of the row. */
inline __attribute__((always_inline)) int resize_half_lanes(const resize_row r, const int ox,
                                                            float8 *v) {
    const long base = 2 * (long)ox;
    if (base + 16 > r.n) return 0;
    const float8 b = (float8)(0.0f);
    const float a = r.a;
    const float8 w1 = (1.0f - a) * (1.0f - b), w2 = a * (1.0f - b), w3 = (1.0f - a) * b, w4 = a * b;
    const float16 l0 = vload16(0, r.row0 + base), l1 = vload16(0, r.row1 + base);
    const float8 p1 = l0.even, p2 = l1.even, p3 = l0.odd, p4 = l1.odd;
    *v = resize_blend8(w1, w2, w3, w4, p1, p2, p3, p4);
    return 1;
}
#endif

/* The piece of a work-item of the row forms below: the row's source (*r),
   the output row (*dst) and its pixels x0 to x1 (exclusive). Gives 0 for a
   work-item past the work. */
inline __attribute__((always_inline)) int resize_piece(__global T *d_out, KParam out,
                                                       __global const T *d_in, KParam in, float xf,
                                                       float yf, int piece, resize_row *r,
                                                       __global T **dst, int *x0, int *x1) {
    const long pieces = (out.dims[0] + piece - 1) / piece;
    const long id = get_global_id(0);
    if (id >= out.dims[1] * pieces) return 0;
    const int oy = (int)(id / pieces);
    *x0 = (int)(id - oy * pieces) * piece;
    *x1 = (int)min((long)*x0 + piece, out.dims[0]);
    const long img = get_global_id(1);
    const long b2 = img % out.dims[2], b3 = img / out.dims[2];
    __global const T *src = d_in + in.offset + b3 * in.strides[3] + b2 * in.strides[2];
    *dst = d_out + out.offset + b3 * out.strides[3] + b2 * out.strides[2] + oy * out.strides[1];
    r->xf = xf;
    r->n = in.dims[0];
#if INTERP == BILINEAR
    const ql_resize_axis ay = ql_resize_bilinear_axis(oy, yf, in.dims[1]);
    r->a = ay.frac;
    r->row0 = src + ay.i0 * in.strides[1];
    r->row1 = src + ay.i1 * in.strides[1];
#else
#if INTERP == NEAREST
    r->row0 = src + ql_resize_nearest(oy, yf, in.dims[1]) * in.strides[1];
#else
    r->row0 = src + ql_resize_lower(oy, yf, in.dims[1]) * in.strides[1];
#endif
    r->row1 = r->row0;
    r->a = 0.0f;
#endif
    return 1;
}

/* The number of plain pixels from x0 on up to a 32-byte boundary of the
   output row dst (at most those up to x1). */
inline int resize_head(__global T *dst, const int x0, const int x1) {
    return min(x1 - x0, (int)((32 - (ulong)(dst + x0) % 32) % 32 / sizeof(T)));
}

/* Pixels x0 to x1 - 1 of the row r at dst, with the arithmetic of
   resize_kernel: where both rows are dense (dense != 0), plain pixels up
   to a 32-byte boundary of the output, then eight at a time while their
   cells lie near enough together (with halving != 0 through the fixed
   cells of a halving, resize_half_lanes; with stream != 0 whole 32-byte
   parts of the row go out with stores that skip the cache), and plain ones
   for the rest. Each kernel passes a constant halving, so that neither
   form's loops take registers from the other's. */
inline __attribute__((always_inline)) void resize_row_pixels(const resize_row r, __global T *dst,
                                                             const int x0, const int x1,
                                                             const int dense, const int stream,
                                                             const int halving) {
    int ox = x0;
#if RESIZE_LANES
    if (dense) {
        const int head = resize_head(dst, x0, x1);
        for (; ox < x0 + head; ++ox) dst[ox] = resize_pixel(r, ox);
        float8 v;
#if RESIZE_STREAM
        if (stream) {
            for (;
                 ox + 8 <= x1 && (halving ? resize_half_lanes(r, ox, &v) : resize_lanes(r, ox, &v));
                 ox += 8)
                __builtin_nontemporal_store(v, (__global float8 *)(dst + ox));
            __builtin_ia32_sfence();
        }
#endif
        for (; ox + 8 <= x1 && (halving ? resize_half_lanes(r, ox, &v) : resize_lanes(r, ox, &v));
             ox += 8)
            vstore8(v, 0, dst + ox);
    }
#endif
    for (; ox < x1; ++ox) dst[ox] = resize_pixel(r, ox);
}

/* The same resize for a CPU device, which runs a work-group as a loop over
   its work-items: one work-item per piece of up to piece pixels of an output
   row (axis 0: the pieces of row 0, then of row 1, ...) of one image (axis
   1, the images of dimensions 2 and 3 one after another); the row's source
   lines and weight are found once, its pixels in a loop along the row
   (resize_row_pixels). */
__kernel void resize_rows(__global T *QL_RESTRICT d_out, KParam out,
                          __global const T *QL_RESTRICT d_in, KParam in, float xf, float yf,
                          int piece, int stream) {
    resize_row r;
    __global T *dst;
    int x0, x1;
    if (!resize_piece(d_out, out, d_in, in, xf, yf, piece, &r, &dst, &x0, &x1)) return;
    resize_row_pixels(r, dst, x0, x1, in.strides[0] == 1 && out.strides[0] == 1, stream, 0);
}

#if RESIZE_LANES
/* resize_rows where xf is exactly 2 and an output row holds at most 2^24
   pixels (the launcher's choice): eight pixels at a time through the fixed
   cells of a halving, the same bits in fewer steps. */
__kernel void resize_half_rows(__global T *QL_RESTRICT d_out, KParam out,
                               __global const T *QL_RESTRICT d_in, KParam in, float xf, float yf,
                               int piece, int stream) {
    resize_row r;
    __global T *dst;
    int x0, x1;
    if (!resize_piece(d_out, out, d_in, in, xf, yf, piece, &r, &dst, &x0, &x1)) return;
    resize_row_pixels(r, dst, x0, x1, in.strides[0] == 1 && out.strides[0] == 1, stream, 1);
}
#endif
