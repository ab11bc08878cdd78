/*
 * Rotation of every plane by one matrix (output pixel to input position):
 * one work-item per output pixel of an image set of up to nimages images of
 * dimension 2; axis 0 holds blocksXPerImage groups per image set, axis 1
 * blocksYPerImage groups per image of dimension 3.
 */
typedef struct {
    float tmat[6];
} tmat_t;

__kernel void rotate_kernel(__global T *d_out, KParam out, __global const T *d_in, KParam in,
                            tmat_t t, int nimages, int blocksXPerImage, int blocksYPerImage) {
    const int setId = get_group_id(0) / blocksXPerImage;
    const int blockIdx_x = get_group_id(0) - setId * blocksXPerImage;
    const int batch = get_group_id(1) / blocksYPerImage;
    const int blockIdx_y = get_group_id(1) - batch * blocksYPerImage;
    const int xx = get_local_id(0) + blockIdx_x * get_local_size(0);
    const int yy = get_local_id(1) + blockIdx_y * get_local_size(1);
    if (xx >= out.dims[0] || yy >= out.dims[1]) return;
    const long first = (long)setId * nimages;
    const int limages = (int)(out.dims[2] - first < nimages ? out.dims[2] - first : nimages);
    __global T *optr = d_out + out.offset + first * out.strides[2] + batch * out.strides[3];
    __global const T *iptr = d_in + in.offset + first * in.strides[2] + batch * in.strides[3];
    float m[6];
    for (int k = 0; k < 6; ++k) m[k] = t.tmat[k];
    sample_pixel(optr, out, iptr, in, m, xx, yy, limages, 0);
}

#if ROTATE_LANES
/* Eight bilinear pixels of a single-precision row from x on, lane by lane
   the arithmetic of sample_row, where the cell of every lane lies wholly
   inside the image: no pixel of theirs is dropped, so the flags, their
   selections and the offsets of dropped pixels fall away, and the two pixels
   of each line of a cell are read as one pair; where every lane's position
   lies outside the image, the eight are zero. wAll and hAll are the
   extents, wLast and hLast the extents less 2 (exact as floats): a cell
   based at most there keeps its neighbours inside, and no NaN passes the
   comparisons. Gives 0 (and leaves v) where the lanes are neither all
   inside nor all outside. */
inline __attribute__((always_inline)) int rotate_lanes(
    __global const float *QL_RESTRICT src, const long s1, const float wAll, const float hAll,
    const float wLast, const float hLast, const float m0, const float m1, const float m2,
    const float m3, const float m4, const float m5, const int x, const int y, float8 *v) {
    const float yf = (float)y;
    const float8 xf = convert_float8((int8)(x) + (int8)(0, 1, 2, 3, 4, 5, 6, 7));
    const float8 px = (m0 * xf + m1 * yf) + m2;
    const float8 py = (m3 * xf + m4 * yf) + m5;
    /* Positions outside the image's range (or not numbers) have no pixels:
       zero, as ql_bilinear_at's first test gives. */
    if (!any(px >= -QL_BILINEAR_TOLERANCE && py >= -QL_BILINEAR_TOLERANCE && px <= wAll &&
             py <= hAll)) {
        *v = (float8)(0.0f);
        return 1;
    }
    const float8 gx = floor(px), gy = floor(py);
    if (!all(gx >= 0.0f && gx <= wLast && gy >= 0.0f && gy <= hLast)) return 0;
    const float8 fx = px - gx, fy = py - gy;
    const float8 w00 = (1 - fx) * (1 - fy), w01 = fx * (1 - fy), w10 = (1 - fx) * fy, w11 = fx * fy;
    const float8 wsum = ((w00 + w10) + w01) + w11;
    const int8 cx = convert_int8(gx), cy = convert_int8(gy);
    /* Lane k's cell: the pair at q_k and the pair one line further. */
#define ROTATE_CELL(k) __global const float *q##k = src + (long)cy.s##k * s1 + cx.s##k
    ROTATE_CELL(0);
    ROTATE_CELL(1);
    ROTATE_CELL(2);
    ROTATE_CELL(3);
    ROTATE_CELL(4);
    ROTATE_CELL(5);
    ROTATE_CELL(6);
    ROTATE_CELL(7);
#undef ROTATE_CELL
    const float8 top0 = (float8)(vload2(0, q0), vload2(0, q1), vload2(0, q2), vload2(0, q3));
    const float8 top1 = (float8)(vload2(0, q4), vload2(0, q5), vload2(0, q6), vload2(0, q7));
    const float8 bottom0 =
        (float8)(vload2(0, q0 + s1), vload2(0, q1 + s1), vload2(0, q2 + s1), vload2(0, q3 + s1));
    const float8 bottom1 =
        (float8)(vload2(0, q4 + s1), vload2(0, q5 + s1), vload2(0, q6 + s1), vload2(0, q7 + s1));
    /* The blend of sample_value: from zero, in the order 00, 10, 01, 11,
       without pixels of weight 0, kept within the others. */
    const float8 p00 = (float8)(top0.even, top1.even), p10 = (float8)(bottom0.even, bottom1.even);
    const float8 p01 = (float8)(top0.odd, top1.odd), p11 = (float8)(bottom0.odd, bottom1.odd);
    float8 acc = (float8)(0.0f);
    acc = acc + ql_term8(w00, p00);
    acc = acc + ql_term8(w10, p10);
    acc = acc + ql_term8(w01, p01);
    acc = acc + ql_term8(w11, p11);
    /* A pixel of weight 0 stands in the range as pixel 00, whose weight
       inside the image is never 0. */
    const float8 q10 = ql_taken8(w10, p10, p00), q01 = ql_taken8(w01, p01, p00),
                 q11 = ql_taken8(w11, p11, p00);
    const float8 lo = QL_BLEND_LOWER(QL_BLEND_LOWER(p00, q10), QL_BLEND_LOWER(q01, q11));
    const float8 hi = QL_BLEND_UPPER(QL_BLEND_UPPER(p00, q10), QL_BLEND_UPPER(q01, q11));
    *v = QL_BLEND_KEPT(acc / wsum, lo, hi, (p00 + q10) + (q01 + q11));
    return 1;
}
#endif

/* The same rotation for a CPU device, which runs a work-group as a loop over
   its work-items: one work-item per piece of up to piece pixels of an output
   row (axis 0: the pieces of row 0, then of row 1, ...) of one image
   (axis 1, the images of dimensions 2 and 3 one after another), its pixels
   in a loop along the row; with ROTATE_LANES eight at a time where their
   cells lie inside the image (positions, extents and pixel numbers exact as
   floats). */
__kernel void rotate_rows(__global T *QL_RESTRICT d_out, KParam out,
                          __global const T *QL_RESTRICT d_in, KParam in, tmat_t t, int piece) {
    const long pieces = (out.dims[0] + piece - 1) / piece;
    const long id = get_global_id(0);
    if (id >= out.dims[1] * pieces) return;
    const long y = id / pieces;
    const int x0 = (int)(id - y * pieces) * piece;
    const int x1 = (int)min((long)x0 + piece, out.dims[0]);
    const long b = get_global_id(1);
    const long b2 = b % out.dims[2], b3 = b / out.dims[2];
    __global T *orow =
        d_out + out.offset + b2 * out.strides[2] + b3 * out.strides[3] + y * out.strides[1];
    __global const T *src = d_in + in.offset + b2 * in.strides[2] + b3 * in.strides[3];
    int x = x0;
#if ROTATE_LANES
    const long exact = 16777216;
    if (in.dims[0] <= exact && in.dims[1] <= exact && x1 <= exact && y <= exact) {
        const float wLast = (float)(in.dims[0] - 2), hLast = (float)(in.dims[1] - 2);
        for (; x + 8 <= x1; x += 8) {
            float8 v;
            if (rotate_lanes(src, in.strides[1], (float)in.dims[0], (float)in.dims[1], wLast, hLast,
                             t.tmat[0], t.tmat[1], t.tmat[2], t.tmat[3], t.tmat[4], t.tmat[5], x,
                             (int)y, &v))
                vstore8(v, 0, orow + x);
            else
                sample_row(orow, x, x + 8, src, in, t.tmat[0], t.tmat[1], t.tmat[2], t.tmat[3],
                           t.tmat[4], t.tmat[5], (int)y);
        }
    }
#endif
    sample_row(orow, x, x1, src, in, t.tmat[0], t.tmat[1], t.tmat[2], t.tmat[3], t.tmat[4],
               t.tmat[5], (int)y);
}
