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
 * stores a result of the generic road by the same rule.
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
