/*
 * The kernels of the packed frequency-domain convolution, one work-item per
 * element written: pack_data (two signal samples per complex value: the
 * first half of a row in the real parts, the second in the imaginary parts),
 * pad_array (filter taps as (tap, 0)), complex_multiply (the spectrum
 * product with three real multiplications, the unbatched operand repeated)
 * and reorder_output (the halves added, scaled and stored). T is the
 * signal's type, C the complex type of the work buffers and R its part
 * type; for integer and b8 T, STORE is T's saturating conversion, which a
 * result truncated toward zero passes through (NaN gives 0). store_integers
 * stores a result of the generic road by the same rule. twiddle_columns and
 * spread_filter are the steps of the four-step road of a single long row
 * between the library's column and row transforms.
 */

#if defined(PACK_DATA)
__kernel void pack_data(__global C *out, KParam op, __global const T *in, KParam ip, dim_t halfLen,
                        dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, op.dims);
    R re = 0, im = 0;
    if (k.c[0] < halfLen && k.c[1] < ip.dims[1] && k.c[2] < ip.dims[2] && k.c[3] < ip.dims[3]) {
        const dim_t row =
            ip.offset + k.c[1] * ip.strides[1] + k.c[2] * ip.strides[2] + k.c[3] * ip.strides[3];
        re = (R)in[row + k.c[0] * ip.strides[0]];
        const dim_t second = k.c[0] + halfLen;
        if (second < ip.dims[0]) im = (R)in[row + second * ip.strides[0]];
    }
    C v;
    v.x = re;
    v.y = im;
    out[op.offset + e] = v;
}

__kernel void pad_array(__global C *out, KParam op, __global const R *in, KParam ip, dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, op.dims);
    R re = 0;
    if (k.c[0] < ip.dims[0] && k.c[1] < ip.dims[1] && k.c[2] < ip.dims[2] && k.c[3] < ip.dims[3])
        re = in[ip.offset + k.c[0] * ip.strides[0] + k.c[1] * ip.strides[1] +
                k.c[2] * ip.strides[2] + k.c[3] * ip.strides[3]];
    C v;
    v.x = re;
    v.y = 0;
    out[op.offset + e] = v;
}
#endif

#if defined(COMPLEX_MULTIPLY)
__kernel void complex_multiply(__global C *out, KParam op, __global const C *a, KParam ap,
                               __global const C *b, KParam bp, dim_t na, dim_t nb, dim_t n) {
    const dim_t i = get_global_id(0);
    if (i >= n) return;
    const C p = a[ap.offset + (i < na ? i : i % na)];
    const C q = b[bp.offset + (i < nb ? i : i % nb)];
    const R ac = p.x * q.x;
    const R bd = p.y * q.y;
    const R cross = (p.x + p.y) * (q.x + q.y);
    C v;
    v.x = ac - bd;
    v.y = (cross - ac) - bd;
    out[op.offset + i] = v;
}
#endif

#if defined(FOUR_STEP)
/* The four-step road of a single row of points = rowLen * rows, index n =
   n1 + rowLen n2, both lengths powers of two (rowLen = 1 << rowShift). w
   holds W^j (j < rowLen) and then W^(i rowLen) (i < rows), W = exp(-2 pi
   i / points). */
C ql_cmul(C a, C b) {
    C v;
    v.x = a.x * b.x - a.y * b.y;
    v.y = a.x * b.y + a.y * b.x;
    return v;
}

/* W^m for 0 <= m < points. */
C ql_twiddle(__global const C *w, dim_t m, int rowShift) {
    const dim_t rowLen = (dim_t)1 << rowShift;
    return ql_cmul(w[rowLen + (m >> rowShift)], w[m & (rowLen - 1)]);
}

/* Element (n1, k2) of the columns' transforms multiplied by W^(n1 k2), by
   its conjugate for the inverse. */
__kernel void twiddle_columns(__global C *a, KParam ap, __global const C *w, KParam wp,
                              int rowShift, int inverse, dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const dim_t n1 = e & (((dim_t)1 << rowShift) - 1), k2 = e >> rowShift;
    C t = ql_twiddle(w + wp.offset, (n1 * k2) & (n - 1), rowShift);
    if (inverse) t.y = -t.y;
    a[ap.offset + e] = ql_cmul(a[ap.offset + e], t);
}

/* The filter's columns transformed and twiddled in one step: element (n1,
   k2) is the sum over its taps n = n1 + rowLen n2 of tap n times W^(n k2) =
   W^(n1 k2) W^(rowLen ((n2 k2) mod rows)), the second factor an entry of
   the table's second part; every other sample of the row is zero. */
__kernel void spread_filter(__global C *out, KParam op, __global const R *f, KParam fp,
                            __global const C *w, KParam wp, int rowShift, dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const dim_t rowLen = (dim_t)1 << rowShift, rows = n >> rowShift;
    const dim_t n1 = e & (rowLen - 1), k2 = e >> rowShift;
    __global const C *tw = w + wp.offset;
    C s;
    s.x = 0;
    s.y = 0;
    dim_t m = 0; /* (n2 k2) mod rows */
    for (dim_t t = n1; t < fp.dims[0]; t += rowLen) {
        const R tap = f[fp.offset + t * fp.strides[0]];
        const C step = tw[rowLen + m];
        s.x += tap * step.x;
        s.y += tap * step.y;
        m = (m + k2) & (rows - 1);
    }
    out[op.offset + e] = ql_cmul(s, ql_twiddle(tw, (n1 * k2) & (n - 1), rowShift));
}
#endif

#if defined(STORE)
/* A result truncated toward zero by the rule the spatial road stores its
   sums by (signal/convolve_rules.h, embedded in front of this text): the
   transform leaves a whole result a little off its integer. */
float truncated(float v) { return trunc(ql_conv_snap(v)); }
#endif

#if defined(REORDER_OUTPUT) || defined(STORE_INTEGERS)
#if defined(STORE)
#define STORE_RESULT(v) STORE(truncated((float)(v)))
#else
#define STORE_RESULT(v) ((T)(v))
#endif
#endif

#if defined(STORE_INTEGERS)
__kernel void store_integers(__global T *out, KParam op, __global const R *in, KParam ip, dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, op.dims);
    const R v = in[ip.offset + k.c[0] * ip.strides[0] + k.c[1] * ip.strides[1] +
                   k.c[2] * ip.strides[2] + k.c[3] * ip.strides[3]];
    out[op.offset + e] = STORE_RESULT(v);
}
#endif

#if defined(REORDER_OUTPUT)
__kernel void reorder_output(__global T *out, KParam op, __global const C *packed, KParam pp,
                             dim_t signal0, dim_t filter0, dim_t start0, dim_t start1, dim_t start2,
                             dim_t halfLen, R scale, dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, op.dims);
    const dim_t i0 = k.c[0] + start0;
    const dim_t row = pp.offset + (k.c[1] + start1) * pp.strides[1] +
                      (k.c[2] + start2) * pp.strides[2] + k.c[3] * pp.strides[3];
    const dim_t p0 = pp.dims[0];
    /* Where each half's convolution reaches along dimension 0, held to the
       packed row. */
    dim_t firstEnd = halfLen + filter0 - 1, secondEnd = signal0 - halfLen + filter0 - 1;
    if (firstEnd > p0) firstEnd = p0;
    if (secondEnd > p0) secondEnd = p0;
    R v = 0;
    if (i0 < firstEnd) v += packed[row + i0].x;
    const dim_t j = i0 - halfLen;
    if (j >= 0 && j < secondEnd) v += packed[row + j].y;
    out[op.offset + e] = STORE_RESULT(v / scale);
}
#endif
