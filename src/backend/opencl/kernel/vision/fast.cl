/*
 * FAST corners of a dense d0 x d1 plane of T. locate_features runs the
 * segment test of every pixel at [edge, d - edge) on a 16 x 16 group's tile
 * with its 3-pixel apron and writes the score; non_max_counts keeps (with
 * NONMAX) the strict maxima of the 3 x 3 neighbourhood, counts the corners
 * of each 64 x 64 tile and reserves the tile's slots by one atomic addition;
 * get_features writes each corner into a slot of its tile. The bounds of the
 * test, the mark of no corner, where corners are reported and the
 * neighbour maximum are the shared rules of vision/fast_rules.h and
 * vision/neighbour_rules.h, embedded in front of this text. The test
 * compares in FAST_REAL (a build option: float, or double for the types
 * float does not hold), which holds every value of T.
 */
#define TILE_SIDE 22
#define FAST_CAT_(a, b) a##b
#define FAST_CAT(a, b) FAST_CAT_(a, b)
#define FAST_REAL8 FAST_CAT(FAST_REAL, 8)
#define convert_real8 FAST_CAT(convert_, FAST_REAL8)

inline int circle_j(int k) { return clamp(min(k - 4, 12 - k), -3, 3); }
inline int circle_i(int k) { return circle_j((k + 4) & 15); }

/* -1 darker, 1 brighter, 0 similar, by the bounds of ql_fast_bounds. */
inline int test_pixel(FAST_REAL v, FAST_REAL lo, FAST_REAL hi) {
    return v <= lo ? -1 : (v >= hi ? 1 : 0);
}

inline FAST_REAL tile_at(__local const T *tile, int a, int b) {
    return (FAST_REAL)tile[b * TILE_SIDE + a];
}

inline int pair_similar(__local const T *tile, int tx, int ty, int k, FAST_REAL lo, FAST_REAL hi) {
    const FAST_REAL a = tile_at(tile, tx + 3 + circle_i(k), ty + 3 + circle_j(k));
    const FAST_REAL b = tile_at(tile, tx + 3 + circle_i(k + 8), ty + 3 + circle_j(k + 8));
    return test_pixel(a, lo, hi) == 0 && test_pixel(b, lo, hi) == 0;
}

__kernel void locate_features(__global const T *in, KParam iInfo, __global float *score, float thr,
                              unsigned edge, __local T *local_image) {
    const int tx = get_local_id(0), ty = get_local_id(1);
    const unsigned d0 = (unsigned)iInfo.dims[0], d1 = (unsigned)iInfo.dims[1];
    const unsigned x0 = get_group_id(0) * 16 + edge - 3, y0 = get_group_id(1) * 16 + edge - 3;
    __global const T *img = in + iInfo.offset;
    for (int b = ty; b < TILE_SIDE; b += 16) {
        const unsigned j = y0 + b;
        for (int a = tx; a < TILE_SIDE; a += 16) {
            const unsigned i = x0 + a;
            if (i < d0 && j < d1) local_image[b * TILE_SIDE + a] = img[j * d0 + i];
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    const unsigned i = get_group_id(0) * 16 + tx + edge, j = get_group_id(1) * 16 + ty + edge;
    if (i >= d0 - edge || j >= d1 - edge) return;
    const FAST_REAL p = tile_at(local_image, tx + 3, ty + 3), t = (FAST_REAL)thr;
    FAST_REAL lo, hi;
    ql_fast_bounds(p, t, &lo, &hi);
    float result = QL_FAST_NONE;
    int rejected = pair_similar(local_image, tx, ty, 4, lo, hi);
    if (!rejected)
        rejected = pair_similar(local_image, tx, ty, 2, lo, hi) ||
                   pair_similar(local_image, tx, ty, 0, lo, hi) ||
                   pair_similar(local_image, tx, ty, 6, lo, hi);
    if (!rejected)
        rejected = pair_similar(local_image, tx, ty, 3, lo, hi) ||
                   pair_similar(local_image, tx, ty, 1, lo, hi) ||
                   pair_similar(local_image, tx, ty, 7, lo, hi) ||
                   pair_similar(local_image, tx, ty, 5, lo, hi);
    if (!rejected) {
        /* The sum of the classes over every window of ARC_LENGTH consecutive
           circle positions, the windows across position 15 to 0 included. */
        int sum = 0;
        for (int k = 0; k < ARC_LENGTH; ++k)
            sum += test_pixel(tile_at(local_image, tx + 3 + circle_i(k), ty + 3 + circle_j(k)), lo,
                              hi);
        int max_sum = max(0, sum), min_sum = min(0, sum);
        for (int k = ARC_LENGTH; k < 16 + ARC_LENGTH - 1; ++k) {
            const int out = k - ARC_LENGTH, in_k = k & 15;
            sum -= test_pixel(tile_at(local_image, tx + 3 + circle_i(out), ty + 3 + circle_j(out)),
                              lo, hi);
            sum += test_pixel(
                tile_at(local_image, tx + 3 + circle_i(in_k), ty + 3 + circle_j(in_k)), lo, hi);
            max_sum = max(max_sum, sum);
            min_sum = min(min_sum, sum);
        }
        if (max_sum == ARC_LENGTH || min_sum == -ARC_LENGTH) {
            /* Each excess in FAST_REAL, at least 0 for a pixel that passes,
               summed in float. */
            float s_bright = 0.0f, s_dark = 0.0f;
            for (int k = 0; k < 16; ++k) {
                const FAST_REAL v =
                    tile_at(local_image, tx + 3 + circle_i(k), ty + 3 + circle_j(k));
                const float w = (float)(fabs(v - p) - t);
                if (v >= hi) s_bright += w;
                if (v <= lo) s_dark += w;
            }
            result = s_bright < s_dark ? s_dark : s_bright;
        }
    }
    score[j * d0 + i] = result;
}

/* Whether the 16 circle classes of mask (bit k for position k) hold
   ARC_LENGTH consecutive positions, across position 15 to 0 included. */
inline int has_arc(unsigned mask) {
    const unsigned twice = mask | (mask << 16);
    /* Bit k of run8: positions k to k + 7 all set; two runs of 8 that
       start ARC_LENGTH - 8 (1 to 8) apart cover ARC_LENGTH positions. */
    unsigned run8 = twice & (twice >> 1);
    run8 &= run8 >> 2;
    run8 &= run8 >> 4;
    return (run8 & (run8 >> (ARC_LENGTH - 8))) != 0;
}

/* The score of pixel (i, j) in the map of row length d0 that the suppression
   keeps: its own when above all eight neighbours', else no corner. */
inline float kept_score(__global const float *score, unsigned d0, unsigned i, unsigned j) {
    const float v = score[j * d0 + i];
    return ql_fast_corner(v) && v > ql_neighbour_max(score, d0, i, j) ? v : QL_FAST_NONE;
}

/* 1 when pixel (i, j) holds a corner to report, after the suppression of
   weaker neighbours when NONMAX asks for it (which keeps the kept score, or
   no corner, in flags); 0 otherwise. */
unsigned flagCorner(__global float *flags, __global const float *score, unsigned d0, unsigned d1,
                    unsigned i, unsigned j, unsigned edge) {
    if (!ql_fast_reported(i, j, d0, d1, edge)) return 0u;
#if NONMAX
    const float kept = kept_score(score, d0, i, j);
    flags[j * d0 + i] = kept;
    return ql_fast_corner(kept) ? 1u : 0u;
#else
    return ql_fast_corner(score[j * d0 + i]) ? 1u : 0u;
#endif
}

__kernel void non_max_counts(__global unsigned *d_counts, __global unsigned *d_offsets,
                             __global unsigned *d_total, __global float *flags,
                             __global const float *score, KParam iInfo, unsigned edge) {
    __local unsigned s_counts[256];
    const unsigned d0 = (unsigned)iInfo.dims[0], d1 = (unsigned)iInfo.dims[1];
    const unsigned ix = get_local_id(0), iy = get_local_id(1);
    unsigned count = 0;
    for (unsigned m = 0; m < 8; ++m) {
        const unsigned j = get_group_id(1) * 64 + iy + 8 * m;
        for (unsigned n = 0; n < 2; ++n) {
            const unsigned i = get_group_id(0) * 64 + ix + 32 * n;
            count += flagCorner(flags, score, d0, d1, i, j, edge);
        }
    }
    const unsigned tid = iy * 32 + ix;
    s_counts[tid] = count;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (unsigned s = 128; s > 0; s >>= 1) {
        if (tid < s) s_counts[tid] += s_counts[tid + s];
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (tid == 0) {
        const unsigned total = s_counts[0];
        const unsigned first = total > 0 ? atomic_add(d_total, total) : 0u;
        const unsigned bid = get_group_id(1) * get_num_groups(0) + get_group_id(0);
        d_counts[bid] = total;
        d_offsets[bid] = first;
    }
}

__kernel void get_features(__global float *x_out, __global float *y_out, __global float *score_out,
                           __global const float *flags, __global const unsigned *d_counts,
                           __global const unsigned *d_offsets, KParam iInfo, unsigned total,
                           unsigned edge) {
    __local unsigned s_count;
    __local unsigned s_idx;
    const unsigned d0 = (unsigned)iInfo.dims[0], d1 = (unsigned)iInfo.dims[1];
    const unsigned ix = get_local_id(0), iy = get_local_id(1);
    const unsigned bid = get_group_id(1) * get_num_groups(0) + get_group_id(0);
    if (ix == 0 && iy == 0) {
        s_count = d_counts[bid];
        s_idx = d_offsets[bid];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (s_count == 0) return;
    for (unsigned m = 0; m < 8; ++m) {
        const unsigned j = get_group_id(1) * 64 + iy + 8 * m;
        for (unsigned n = 0; n < 2; ++n) {
            const unsigned i = get_group_id(0) * 64 + ix + 32 * n;
            if (!ql_fast_reported(i, j, d0, d1, edge)) continue;
            const float v = flags[j * d0 + i];
            if (!ql_fast_corner(v)) continue;
            const unsigned id = atomic_inc(&s_idx);
            if (id >= total) return;
            x_out[id] = (float)j;
            y_out[id] = (float)i;
            score_out[id] = v;
        }
    }
}

/* The whole search for a CPU device, which runs local memory and barriers
   as loops over the work-items, as one kernel: one work-item per 64 x 64
   tile (axes 0 and 1) walks the tile's reported pixels itself, row by row,
   with no local memory or barrier. It scores the tile with its one-pixel
   apron into its own table of work (row length APRON_SIDE), lists the
   tile's corners after the suppression in a list of its own, reserves the
   tile's slots by one atomic addition and writes its corners into those
   below budget, in the order it walked them (the order within a tile is no
   promise of either form). The total and the count of finished tiles are
   counters that are zero when the launch starts; the last tile to finish
   copies the total out and sets both back to zero, so no command clears
      them. With rank it also puts the corners, when the lists hold every one,
   in their order into the ranked lists (order_corners of corner_order.cl,
   embedded in front of this text), so that a search and its ranking are
   one launch. */
#define TILE 64
#define APRON_SIDE (TILE + 2)

/* The reported pixels of the tile at (tx, ty): i along dimension 0 at
   [r.s0, r.s1), j at [r.s2, r.s3). */
inline uint4 tile_span(unsigned tx, unsigned ty, unsigned d0, unsigned d1, unsigned edge) {
    return (
        uint4)(max(tx * TILE, ql_fast_first(edge)), min(tx * TILE + TILE, ql_fast_end(d0, edge)),
               max(ty * TILE, ql_fast_first(edge)), min(ty * TILE + TILE, ql_fast_end(d1, edge)));
}

/* Whether any lane of the comparison result m is true: an OR of the halves,
   which the device's compiler keeps in registers (any() tests lane by lane
   there). */
__attribute__((always_inline)) inline bool any_lane(int8 m) {
    const int4 a = m.lo | m.hi;
    const int2 b = a.lo | a.hi;
    return (b.x | b.y) != 0;
}

/* has_arc of every lane. */
__attribute__((always_inline)) inline int8 has_arc8(uint8 mask) {
    const uint8 twice = mask | (mask << 16);
    uint8 run8 = twice & (twice >> 1);
    run8 &= run8 >> 2;
    run8 &= run8 >> 4;
    return (run8 & (run8 >> (ARC_LENGTH - 8))) != 0;
}

/* The score of pixel at[0], the circle position k at offset[k] from it: no
   corner unless it passes the segment test, else the larger of the summed
   excesses of the brighter and the darker positions. The test takes masks of the
   brighter and darker positions instead of the early exits of
   locate_features, and the sums run alongside, so there is no branch. A run
   of ARC_LENGTH brighter (darker) positions is what the windowed sums find,
   and the sums add the same terms in the same order (a position that is
   neither adds +0, which changes no sum), so the scores are the same. */
__attribute__((always_inline)) inline float arc_score(__global const T *at, const long *offset,
                                                      float thr) {
    const FAST_REAL p = (FAST_REAL)at[0], t = (FAST_REAL)thr;
    FAST_REAL lo, hi;
    ql_fast_bounds(p, t, &lo, &hi);
    unsigned bright = 0, dark = 0;
    float s_bright = 0.0f, s_dark = 0.0f;
#pragma unroll
    for (int k = 0; k < 16; ++k) {
        const FAST_REAL v = (FAST_REAL)at[offset[k]];
        const float w = (float)(fabs(v - p) - t);
        bright |= (unsigned)(v >= hi) << k;
        dark |= (unsigned)(v <= lo) << k;
        s_bright += v >= hi ? w : 0.0f;
        s_dark += v <= lo ? w : 0.0f;
    }
    return has_arc(bright) || has_arc(dark) ? (s_bright < s_dark ? s_dark : s_bright)
                                            : QL_FAST_NONE;
}

/* The bounds of ql_fast_bounds for eight centres. */
__attribute__((always_inline)) inline void bounds8(FAST_REAL8 p, FAST_REAL t, FAST_REAL8 *lo,
                                                   FAST_REAL8 *hi) {
    const FAST_REAL8 up = p + t, down = p - t;
    const FAST_REAL8 up_bs = up - p, down_bs = down - p;
    const FAST_REAL8 up_tail = (p - (up - up_bs)) + (t - up_bs);
    const FAST_REAL8 down_tail = (p - (down - down_bs)) + (-t - down_bs);
    *hi = select(nextafter(up, (FAST_REAL8)(INFINITY)), up, up_tail <= (FAST_REAL)0);
    *lo = select(nextafter(down, (FAST_REAL8)(-INFINITY)), down, down_tail >= (FAST_REAL)0);
    /* An infinite centre's own side: NaN, as ql_fast_bounds gives. */
    const FAST_REAL8 none = p - p;
    *hi = select(*hi, none, isnan(none) && p > (FAST_REAL)0);
    *lo = select(*lo, none, isnan(none) && p < (FAST_REAL)0);
}

/* The same score of the eight pixels from at onwards as the lanes of
   vectors, each circle position one load of eight neighbours; lane by lane
   the conversions, comparisons and sums are those of arc_score. The sums
   are taken only for the eights where a lane passes the test. */
__attribute__((always_inline)) inline float8 arc_score8(__global const T *at, const long *offset,
                                                        float thr) {
    const FAST_REAL8 p = convert_real8(vload8(0, at));
    const FAST_REAL t = (FAST_REAL)thr;
    FAST_REAL8 lo, hi;
    bounds8(p, t, &lo, &hi);
    const float8 none = (float8)(QL_FAST_NONE);
    /* A run of ARC_LENGTH (at least 9) positions holds position 0 or 8, and
       two neighbouring positions of 0, 4, 8 and 12, all brighter or all
       darker: an eight where no lane passes these tests holds no corner,
       from three or five loads instead of seventeen (most eights of a
       photograph). */
    const FAST_REAL8 c0 = convert_real8(vload8(0, at + offset[0]));
    const FAST_REAL8 c8 = convert_real8(vload8(0, at + offset[8]));
    const int8 b0 = convert_int8(c0 >= hi), b8 = convert_int8(c8 >= hi),
               d0 = convert_int8(c0 <= lo), d8 = convert_int8(c8 <= lo);
    if (!any_lane(b0 | b8 | d0 | d8)) return none;
    const FAST_REAL8 c4 = convert_real8(vload8(0, at + offset[4]));
    const FAST_REAL8 c12 = convert_real8(vload8(0, at + offset[12]));
    const int8 b4 = convert_int8(c4 >= hi), b12 = convert_int8(c12 >= hi),
               d4 = convert_int8(c4 <= lo), d12 = convert_int8(c12 <= lo);
    if (!any_lane((b0 & b4) | (b4 & b8) | (b8 & b12) | (b12 & b0) | (d0 & d4) | (d4 & d8) |
                  (d8 & d12) | (d12 & d0)))
        return none;
    uint8 bright = (uint8)(0u), dark = (uint8)(0u);
#pragma unroll
    for (int k = 0; k < 16; ++k) {
        const FAST_REAL8 v = convert_real8(vload8(0, at + offset[k]));
        bright |= as_uint8(convert_int8(v >= hi)) & (uint8)(1u << k);
        dark |= as_uint8(convert_int8(v <= lo)) & (uint8)(1u << k);
    }
    const int8 pass = has_arc8(bright) | has_arc8(dark);
    if (!any_lane(pass)) return none;
    float8 s_bright = (float8)(0.0f), s_dark = (float8)(0.0f);
#pragma unroll
    for (int k = 0; k < 16; ++k) {
        const FAST_REAL8 v = convert_real8(vload8(0, at + offset[k]));
        const float8 w = convert_float8(fabs(v - p) - t);
        s_bright += select((float8)(0.0f), w, convert_int8(v >= hi));
        s_dark += select((float8)(0.0f), w, convert_int8(v <= lo));
    }
    const float8 best = select(s_bright, s_dark, s_bright < s_dark);
    return select(none, best, pass);
}

/* The scores of the n pixels of a row from at onwards into out, the circle
   position k at offset[k] from a pixel: eight at a time, the last eight
   ending at the row's end (they may score again pixels already scored, to
   the same values); rows shorter than eight one by one. */
inline void score_span(__global const T *restrict at, const long *offset, unsigned n, float thr,
                       __global float *restrict out) {
    if (n < 8) {
        for (unsigned q = 0; q < n; ++q) out[q] = arc_score(at + q, offset, thr);
        return;
    }
    for (unsigned q = 0;; q += 8) {
        const unsigned at8 = min(q, n - 8);
        vstore8(arc_score8(at + at8, offset, thr), 0, out + at8);
        if (at8 == n - 8) return;
    }
}

#ifdef FAST_BYTES
/* Whether any lane of the comparison result m is true. */
__attribute__((always_inline)) inline bool any_lane16(char16 m) {
    const ulong2 u = as_ulong2(m);
    return (u.x | u.y) != 0;
}

/* has_arc of every lane, as circular runs in 16 bits: bit k of run8 is set
   when positions k to k + 7 (past 15 back to 0) all are, as in has_arc. */
__attribute__((always_inline)) inline short16 has_arc16(ushort16 mask) {
    ushort16 run8 = mask & rotate(mask, (ushort16)(15));
    run8 &= rotate(run8, (ushort16)(14));
    run8 &= rotate(run8, (ushort16)(12));
    return (run8 & rotate(run8, (ushort16)(16 - (ARC_LENGTH - 8)))) != (ushort16)(0);
}

/* The masks of the positions k = first to first + 7 whose lanes of m(k) are
   true, bit k - first for position k. */
#define LANE_BITS(out, first, m)                                         \
    do {                                                                 \
        out = (uchar16)(0);                                              \
        _Pragma("unroll") for (int k = first; k < first + 8; ++k) out |= \
            as_uchar16(m) & (uchar16)(1u << (k - first));                \
    } while (0)

/* arc_score8 for sixteen 8-bit pixels from at onwards, step the threshold
   rounded up (1 to 255). The differences of 8-bit pixels are whole numbers,
   so v - p >= thr exactly when v - p >= step: the test compares the
   saturated differences v - p and p - v with step in sixteen 8-bit lanes,
   which is the test of the bounds of ql_fast_bounds without their
   conversions. The early exits and the masks are arc_score8's. Each excess
   is |v - p| - thr in float, as arc_score8 takes it, summed in the same
   order; with a whole threshold every excess and every partial sum is a
   whole number below 2^24, exact in float in any order, so the sums are
   taken in 16-bit lanes (the saturated difference less step is the excess
   of a passing position and 0 for any other). The scores are the same. */
__attribute__((always_inline)) inline float16 arc_score16(__global const uchar *at,
                                                          const long *offset, float thr, uchar step,
                                                          bool whole) {
    const uchar16 p = vload16(0, at), s = (uchar16)(step);
    const float16 none = (float16)(QL_FAST_NONE);
    const uchar16 c0 = vload16(0, at + offset[0]), c8 = vload16(0, at + offset[8]);
    const char16 b0 = sub_sat(c0, p) >= s, b8 = sub_sat(c8, p) >= s;
    const char16 d0 = sub_sat(p, c0) >= s, d8 = sub_sat(p, c8) >= s;
    if (!any_lane16(b0 | b8 | d0 | d8)) return none;
    const uchar16 c4 = vload16(0, at + offset[4]), c12 = vload16(0, at + offset[12]);
    const char16 b4 = sub_sat(c4, p) >= s, b12 = sub_sat(c12, p) >= s;
    const char16 d4 = sub_sat(p, c4) >= s, d12 = sub_sat(p, c12) >= s;
    if (!any_lane16((b0 & b4) | (b4 & b8) | (b8 & b12) | (b12 & b0) | (d0 & d4) | (d4 & d8) |
                    (d8 & d12) | (d12 & d0)))
        return none;
    uchar16 bright_lo, bright_hi, dark_lo, dark_hi;
#define BRIGHT(k) (sub_sat(vload16(0, at + offset[k]), p) >= s)
#define DARK(k) (sub_sat(p, vload16(0, at + offset[k])) >= s)
    LANE_BITS(bright_lo, 0, BRIGHT(k));
    LANE_BITS(bright_hi, 8, BRIGHT(k));
    LANE_BITS(dark_lo, 0, DARK(k));
    LANE_BITS(dark_hi, 8, DARK(k));
#undef BRIGHT
#undef DARK
    const short16 pass =
        has_arc16(upsample(bright_hi, bright_lo)) | has_arc16(upsample(dark_hi, dark_lo));
    if (!any_lane16(convert_char16(pass))) return none;
    float16 best;
    if (whole) {
        ushort16 s_bright = (ushort16)(0), s_dark = (ushort16)(0);
#pragma unroll
        for (int k = 0; k < 16; ++k) {
            const uchar16 v = vload16(0, at + offset[k]);
            s_bright += convert_ushort16(sub_sat(sub_sat(v, p), s));
            s_dark += convert_ushort16(sub_sat(sub_sat(p, v), s));
        }
        best = convert_float16(max(s_bright, s_dark));
    } else {
        float16 s_bright = (float16)(0.0f), s_dark = (float16)(0.0f);
#pragma unroll
        for (int k = 0; k < 16; ++k) {
            const uchar16 v = vload16(0, at + offset[k]);
            const float16 w = convert_float16(abs_diff(v, p)) - thr;
            s_bright += select((float16)(0.0f), w, convert_int16(sub_sat(v, p) >= s));
            s_dark += select((float16)(0.0f), w, convert_int16(sub_sat(p, v) >= s));
        }
        best = select(s_bright, s_dark, s_bright < s_dark);
    }
    return select(none, best, convert_int16(pass));
}

/* score_span for 8-bit pixels and a threshold of at most 255: sixteen at a
   time, the last sixteen ending at the row's end; shorter rows as
   score_span. */
inline void score_span_bytes(__global const uchar *restrict at, const long *offset, unsigned n,
                             float thr, __global float *restrict out) {
    if (n < 16) {
        score_span(at, offset, n, thr, out);
        return;
    }
    const uchar step = (uchar)ceil(thr);
    const bool whole = ceil(thr) == thr;
    for (unsigned q = 0;; q += 16) {
        const unsigned at16 = min(q, n - 16);
        vstore16(arc_score16(at + at16, offset, thr, step, whole), 0, out + at16);
        if (at16 == n - 16) return;
    }
}
#endif

/* The scores of the tile's rows r.s2 - 1 to r.s3 (its apron included), from
   column r.s0 - 1 to r.s1, into the rows of table. */
inline void score_rows(__global const T *img, uint4 r, unsigned d0, const long *offset, float thr,
                       __global float *table) {
#ifdef FAST_BYTES
    /* A threshold above 255 (no pixel passes) takes the general test. */
    if (thr > 0.0f && thr <= 255.0f) {
        for (unsigned j = r.s2 - 1; j <= r.s3; ++j)
            score_span_bytes(img + (size_t)j * d0 + r.s0 - 1, offset, r.s1 - r.s0 + 2, thr,
                             table + (j - r.s2 + 1) * APRON_SIDE);
        return;
    }
#endif
    for (unsigned j = r.s2 - 1; j <= r.s3; ++j)
        score_span(img + (size_t)j * d0 + r.s0 - 1, offset, r.s1 - r.s0 + 2, thr,
                   table + (j - r.s2 + 1) * APRON_SIDE);
}

/* Whether the calling tile is the last of n to count itself in done: its
   stores before the count are made visible to the last one, which sets done
   back to zero. */
inline bool last_tile(__global unsigned *done, unsigned n) {
    mem_fence(CLK_GLOBAL_MEM_FENCE);
    if (atomic_inc(done) != n - 1) return false;
    atomic_xchg(done, 0u);
    mem_fence(CLK_GLOBAL_MEM_FENCE);
    return true;
}

/* The tile's corners, row by row: place holds a * TILE + b of the tile's
   pixel (a along dimension 0, b along 1), kept its score. */
typedef struct {
    ushort place[TILE * TILE];
    float kept[TILE * TILE];
} TileCorners;

/* Lists the corners of the scored tile table (rows of APRON_SIDE, the tile's
   w x h pixels from (1, 1) on) in c and gives their count: eight pixels of
   a row at a time, where an eight with no corner (most of a photograph) is
   passed over from one load. */
inline unsigned list_corners(__global const float *restrict table, unsigned w, unsigned h,
                             TileCorners *c) {
    const int8 lane = (int8)(0, 1, 2, 3, 4, 5, 6, 7);
    unsigned count = 0;
    for (unsigned b = 0; b < h; ++b)
        for (unsigned a = 0; a < w; a += 8) {
            /* Eight places of the row, inside it however short the tile. */
            const float8 v8 = vload8(0, table + (b + 1) * APRON_SIDE + a + 1);
            if (!any_lane((v8 >= 0.0f) & (lane < (int)(w - a)))) continue;
            for (unsigned q = a; q < min(a + 8, w); ++q) {
#if NONMAX
                const float v = kept_score(table, APRON_SIDE, q + 1, b + 1);
#else
                const float v = table[(b + 1) * APRON_SIDE + q + 1];
#endif
                if (!ql_fast_corner(v)) continue;
                c->place[count] = (ushort)(q * TILE + b);
                c->kept[count] = v;
                ++count;
            }
        }
    return count;
}

__kernel void corners_tiles(__global float *x_out, __global float *y_out, __global float *score_out,
                            __global unsigned *counters, __global unsigned *total_out,
                            __global float *restrict work, __global const T *in, KParam iInfo,
                            float thr, unsigned edge, unsigned budget, unsigned rank,
                            __global float *x_ranked, __global float *y_ranked,
                            __global float *score_ranked, __global ulong *keys,
                            __global uint *order) {
    const unsigned d0 = (unsigned)iInfo.dims[0], d1 = (unsigned)iInfo.dims[1];
    const unsigned tx = get_global_id(0), ty = get_global_id(1);
    const unsigned tiles = get_global_size(0) * get_global_size(1);
    const uint4 r = tile_span(tx, ty, d0, d1, edge);
    if (r.s0 < r.s1 && r.s2 < r.s3) {
        long offset[16];
        for (int k = 0; k < 16; ++k) offset[k] = circle_i(k) + circle_j(k) * (long)d0;
        /* Row b of the table is row r.s2 - 1 + b, from column r.s0 - 1 on. */
        __global float *table =
            work + (size_t)(ty * get_global_size(0) + tx) * APRON_SIDE * APRON_SIDE;
        score_rows(in + iInfo.offset, r, d0, offset, thr, table);
        TileCorners c;
        const unsigned count = list_corners(table, r.s1 - r.s0, r.s3 - r.s2, &c);
        if (count > 0) {
            const unsigned id = atomic_add(counters, count);
            for (unsigned q = 0; q < count && id + q < budget; ++q) {
                x_out[id + q] = (float)(r.s2 + c.place[q] % TILE); /* publishes */
                y_out[id + q] = (float)(r.s0 + c.place[q] / TILE); /* publishes */
                score_out[id + q] = c.kept[q];                     /* publishes */
            }
        }
    }
    if (!last_tile(counters + 1, tiles)) return;
    const unsigned found = atomic_xchg(counters, 0u);
    *total_out = found;
    /* With rank, the last tile puts the corners in their order when the
       lists hold every one of them. */
    if (rank && found > 0 && found <= budget)
        order_corners(score_ranked, x_ranked, y_ranked, score_out, x_out, y_out, found, found, d0,
                      keys, order);
}
