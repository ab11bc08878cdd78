/* The per-feature steps of the oriented binary feature detector that both
   libraries' kernels share, written in the language CUDA C++ and OpenCL C
   share: a feature's pixel, the reach of its patch, the terms of its corner
   response and of its intensity centroid, and its descriptor words. The
   CUDA kernels include this file, the OpenCL program has it embedded in
   front of its own text (after vision/orb_pattern.h). Each defines before
   it:
     QL_ORB_FN          the qualifiers of a function of these rules
     QL_ORB_T_FN        the same for one of the image's element type T (in
                        CUDA a template over T)
     QL_ORB_PTR         the address space of the image
     QL_ORB_PATTERN     the address space of the sampling pattern
     QL_ORB_LONG        a 64-bit signed integer
     QL_ORB_ROUND(v)    v rounded to an integer, halves away from zero
     QL_ORB_CEIL(v), QL_ORB_SQRT(v), QL_ORB_FMA(a, b, c)   of floats
     QL_ORB_ADD(a, b), QL_ORB_SUB(a, b), QL_ORB_MUL(a, b)  of floats, in
                        the order written: the response is the same in both
     QL_ORB_ISNAN(v)    whether the float v is NaN
     QL_ORB_BITS(v)     the bits of the float v as a 32-bit unsigned integer
     QL_ORB_ULONG       a 64-bit unsigned integer
   and, in OpenCL, T names the element type. */
#ifndef QL_ORB_RULES_H
#define QL_ORB_RULES_H

/* A feature coordinate as a pixel index: rounded, halves away from zero; a
   negative value or NaN gives 0. */
QL_ORB_FN unsigned ql_orb_pixel(float v) {
    const float r = QL_ORB_ROUND(v);
    return r >= 0.0f ? (unsigned)r : 0u;
}

/* Half the diagonal of a side x side square, rounded up. */
QL_ORB_FN unsigned ql_orb_half_diagonal(float side) {
    return (unsigned)QL_ORB_CEIL(side * QL_ORB_SQRT(2.0f) * 0.5f);
}

/* Whether (x, y) lies at least r from every side of a d0 x d1 image. */
QL_ORB_FN bool ql_orb_inside(unsigned x, unsigned y, QL_ORB_LONG r, QL_ORB_LONG d0,
                             QL_ORB_LONG d1) {
    return x >= r && y >= r && (QL_ORB_LONG)x < d1 - r && (QL_ORB_LONG)y < d0 - r;
}

/* Adds the products of the derivatives along both dimensions at column c,
   row r of the image (d0 rows a column) to the sums. */
QL_ORB_T_FN void ql_orb_gradient(QL_ORB_PTR const T *data, QL_ORB_LONG d0, QL_ORB_LONG c,
                                 QL_ORB_LONG r, float *sxx, float *syy, float *sxy) {
    const float ix = (float)(data[(c + 1) * d0 + r] - data[(c - 1) * d0 + r]);
    const float iy = (float)(data[c * d0 + r + 1] - data[c * d0 + r - 1]);
    *sxx = QL_ORB_FMA(ix, ix, *sxx);
    *syy = QL_ORB_FMA(iy, iy, *syy);
    *sxy = QL_ORB_FMA(ix, iy, *sxy);
}

/* The corner response det - k * trace^2 of the summed products of a feature
   that fits in the image (0 for one that does not), scaled by 0.001^4. */
QL_ORB_FN float ql_orb_response(float sxx, float syy, float sxy, float k, bool scored) {
    float resp = 0.0f;
    if (scored) {
        const float tr = QL_ORB_ADD(sxx, syy);
        const float det = QL_ORB_SUB(QL_ORB_MUL(sxx, syy), QL_ORB_MUL(sxy, sxy));
        resp = QL_ORB_SUB(det, QL_ORB_MUL(QL_ORB_MUL(tr, tr), k));
    }
    const float c = 0.001f;
    return QL_ORB_MUL(resp, QL_ORB_MUL(QL_ORB_MUL(QL_ORB_MUL(c, c), c), c));
}

/* Adds the pixel at offset (a, b) from (x, y) to the moments of the
   intensity centroid. */
QL_ORB_T_FN void ql_orb_moments(QL_ORB_PTR const T *data, QL_ORB_LONG d0, unsigned x, unsigned y,
                                int a, int b, T *m01, T *m10) {
    const T v = data[((QL_ORB_LONG)x + a) * d0 + (QL_ORB_LONG)y + b];
    *m01 += (T)b * v;
    *m10 += (T)a * v;
}

/* One pattern point turned by the angle whose sine and cosine are given, and
   the pixel there; a non-finite angle gives the image's first pixel. */
QL_ORB_T_FN T ql_orb_turned(QL_ORB_PTR const T *data, QL_ORB_LONG d0, unsigned x, unsigned y,
                            int dx, int dy, float sn, float cs) {
    const float ox = QL_ORB_ROUND((float)dx * cs - (float)dy * sn);
    const float oy = QL_ORB_ROUND((float)dx * sn + (float)dy * cs);
    if (!(ox == ox) || !(oy == oy)) return data[0];
    return data[((QL_ORB_LONG)x + (int)ox) * d0 + (QL_ORB_LONG)y + (int)oy];
}

/* Descriptor word w of the feature at (x, y): bit j from the comparison of
   pattern pair 32 w + j, turned by the feature's angle. */
QL_ORB_T_FN unsigned ql_orb_word(QL_ORB_PTR const T *data, QL_ORB_LONG d0, unsigned x, unsigned y,
                                 QL_ORB_PATTERN const int *pattern, unsigned w, float sn,
                                 float cs) {
    unsigned word = 0;
    for (unsigned j = 0; j < 32; ++j) {
        QL_ORB_PATTERN const int *pair = pattern + 4 * (32 * w + j);
        const T p1 = ql_orb_turned(data, d0, x, y, pair[0], pair[1], sn, cs);
        const T p2 = ql_orb_turned(data, d0, x, y, pair[2], pair[3], sn, cs);
        word |= (p1 < p2 ? 1u : 0u) << j;
    }
    return word;
}

/* The rank key of a corner of response v at position p on its level (the
   index of its pixel, column x times the rows plus row y): a level's corners
   rank by increasing key, so NaN first, then the larger response before the
   smaller, and equal responses (NaN and NaN, or 0 and -0) by position,
   smaller column first, then smaller row. Positions differ, so keys do, and
   the ranking depends on nothing but the corners. The high word orders the
   responses: 0 for NaN; else the bits, turned so that unsigned order is
   falling order (a negative number's bits grow with its size, a positive
   number's are taken from 0x7FFFFFFF), -0 taken as 0. */
QL_ORB_FN QL_ORB_ULONG ql_orb_rank_key(float v, unsigned p) {
    unsigned order = 0u;
    if (!QL_ORB_ISNAN(v)) {
        const unsigned bits = QL_ORB_BITS(v == 0.0f ? 0.0f : v);
        order = (bits & 0x80000000u) != 0u ? bits : 0x7FFFFFFFu - bits;
    }
    return ((QL_ORB_ULONG)order << 32) | (QL_ORB_ULONG)p;
}

/* The position of the corner at column x, row y (whole numbers) of a level
   of d0 rows, as ql_orb_rank_key takes it; the level has fewer than 2^32
   pixels. */
QL_ORB_FN unsigned ql_orb_position(float x, float y, unsigned d0) {
    return (unsigned)x * d0 + (unsigned)y;
}

#endif
