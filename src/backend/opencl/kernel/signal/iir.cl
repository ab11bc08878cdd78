/*
 * The feedback recursion of IIR filtering, one work-item per column, in
 * order along dimension 0, reading the outputs already written (no state
 * of its own, so any number of coefficients). T is the element type, R its
 * real part's type; CPLX is 1 for the complex types.
 */

#if CPLX
T mulSub(T acc, T a, T y) {
    T r;
    r.x = acc.x - (a.x * y.x - a.y * y.y);
    r.y = acc.y - (a.x * y.y + a.y * y.x);
    return r;
}
/* Numerator and divisor scaled by |Re d| + |Im d| first. */
T divide(T n, T d) {
    const R s = fabs(d.x) + fabs(d.y);
    const R nx = n.x / s, ny = n.y / s, dx = d.x / s, dy = d.y / s;
    const R inv = (R)1 / (dx * dx + dy * dy);
    T r;
    r.x = (nx * dx + ny * dy) * inv;
    r.y = (ny * dx - nx * dy) * inv;
    return r;
}
#else
T mulSub(T acc, T a, T y) { return acc - a * y; }
T divide(T n, T d) { return n / d; }
#endif

__kernel void iir_kernel(__global T *yp, KParam yi, __global const T *cp, KParam ci,
                         __global const T *ap, KParam ai, dim_t columns) {
    const dim_t col = get_global_id(0);
    if (col >= columns) return;
    const dim_t i1 = col % yi.dims[1], i2 = (col / yi.dims[1]) % yi.dims[2],
                i3 = col / (yi.dims[1] * yi.dims[2]);
    const dim_t yOff = yi.offset + i1 * yi.strides[1] + i2 * yi.strides[2] + i3 * yi.strides[3];
    const dim_t cOff = ci.offset + i1 * ci.strides[1] + i2 * ci.strides[2] + i3 * ci.strides[3];
    const dim_t aOff = ai.offset + (ai.dims[1] == 1 ? 0 : i1 * ai.strides[1]) +
                       (ai.dims[2] == 1 ? 0 : i2 * ai.strides[2]) +
                       (ai.dims[3] == 1 ? 0 : i3 * ai.strides[3]);
    const dim_t na = ai.dims[0], len = yi.dims[0];
    const T a0 = ap[aOff];
    for (dim_t n = 0; n < len; n++) {
        T acc = cp[cOff + n * ci.strides[0]];
        const dim_t taps = n + 1 < na ? n + 1 : na;
        for (dim_t k = 1; k < taps; k++)
            acc = mulSub(acc, ap[aOff + k * ai.strides[0]], yp[yOff + (n - k) * yi.strides[0]]);
        yp[yOff + n * yi.strides[0]] = divide(acc, a0);
    }
}
