/*
 * Interpolation, one work-item per output element: approx1_kernel along
 * dimension 0, approx2_kernel over dimensions 0 and 1. Ty is the value
 * type, Tp the position type; CPLX is 1 for complex values (weighted part
 * by part). LINEAR selects linear (bilinear) weighting, else the nearest
 * element. A position off the grid 0 .. n - 1, or NaN, gives offGrid
 * (imaginary part 0). Every array is addressed through its strides. A
 * sample of weight 0 takes no part in a linear blend, so that a position on
 * a sample keeps that sample beside an infinite or NaN neighbour (0 times
 * which is NaN).
 */

bool onGrid(Tp x, dim_t n) { return x >= (Tp)0 && !((Tp)n < x + (Tp)1); }

Ty fill(float v) {
#if CPLX
    Ty c;
    c.x = v;
    c.y = 0;
    return c;
#else
    return (Ty)v;
#endif
}

__kernel void approx1_kernel(__global Ty *out, KParam op, __global const Ty *in, KParam ip,
                             __global const Tp *pos, KParam pp, float offGrid, int pBatch,
                             dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, op.dims);
    const dim_t o = op.offset + k.c[0] * op.strides[0] + k.c[1] * op.strides[1] +
                    k.c[2] * op.strides[2] + k.c[3] * op.strides[3];
    dim_t p = pp.offset + k.c[0] * pp.strides[0];
    if (pBatch) p += k.c[1] * pp.strides[1] + k.c[2] * pp.strides[2] + k.c[3] * pp.strides[3];
    const Tp x = pos[p];
    const dim_t len = ip.dims[0];
    if (!onGrid(x, len)) {
        out[o] = fill(offGrid);
        return;
    }
    const dim_t col =
        ip.offset + k.c[1] * ip.strides[1] + k.c[2] * ip.strides[2] + k.c[3] * ip.strides[3];
#if LINEAR
    /* The left weight 1 - t is never 0 (t < 1); the right one is 0 on a
       sample, whose right neighbour then takes no part. */
    const dim_t i = (dim_t)floor(x);
    const Tp t = x - (Tp)i;
    const bool right = x < (Tp)(len - 1) && t != (Tp)0;
    Ty v = in[col + i * ip.strides[0]] * ((Tp)1 - t);
    if (right) v = v + in[col + (i + 1) * ip.strides[0]] * t;
    out[o] = v / (right ? (Tp)1 : (Tp)1 - t);
#else
    const dim_t i = (dim_t)round(x);
    out[o] = in[col + i * ip.strides[0]];
#endif
}

__kernel void approx2_kernel(__global Ty *out, KParam op, __global const Ty *in, KParam ip,
                             __global const Tp *pos0, KParam p0, __global const Tp *pos1, KParam p1,
                             float offGrid, int pBatch, dim_t n) {
    const dim_t e = get_global_id(0);
    if (e >= n) return;
    const QlCoords k = ql_coords_of(e, op.dims);
    const dim_t o = op.offset + k.c[0] * op.strides[0] + k.c[1] * op.strides[1] +
                    k.c[2] * op.strides[2] + k.c[3] * op.strides[3];
    dim_t p = p0.offset + k.c[0] * p0.strides[0] + k.c[1] * p0.strides[1];
    dim_t q = p1.offset + k.c[0] * p1.strides[0] + k.c[1] * p1.strides[1];
    if (pBatch) {
        p += k.c[2] * p0.strides[2] + k.c[3] * p0.strides[3];
        q += k.c[2] * p1.strides[2] + k.c[3] * p1.strides[3];
    }
    const Tp x = pos0[p], y = pos1[q];
    const dim_t n0 = ip.dims[0], n1 = ip.dims[1];
    if (!onGrid(x, n0) || !onGrid(y, n1)) {
        out[o] = fill(offGrid);
        return;
    }
    const dim_t plane = ip.offset + k.c[2] * ip.strides[2] + k.c[3] * ip.strides[3];
    const dim_t s0 = ip.strides[0], s1 = ip.strides[1];
#if LINEAR
    const dim_t i = (dim_t)floor(x), j = (dim_t)floor(y);
    const Tp tx = x - (Tp)i, ty = y - (Tp)j;
    const bool condX = x < (Tp)(n0 - 1), condY = y < (Tp)(n1 - 1);
    const dim_t base = plane + i * s0 + j * s1;
    /* The weight of the base sample is never 0; a neighbour's is 0 on the
       base sample's row or column, and such a neighbour takes no part. */
    const Tp w00 = ((Tp)1 - tx) * ((Tp)1 - ty);
    const Tp w01 = ((Tp)1 - tx) * ty, w10 = tx * ((Tp)1 - ty), w11 = tx * ty;
    Ty v = in[base] * w00;
    Tp wsum = w00;
    if (condY && w01 != (Tp)0) {
        v = v + in[base + s1] * w01;
        wsum += w01;
    }
    if (condX && w10 != (Tp)0) {
        v = v + in[base + s0] * w10;
        wsum += w10;
    }
    if (condX && condY && w11 != (Tp)0) {
        v = v + in[base + s0 + s1] * w11;
        wsum += w11;
    }
    out[o] = v / wsum;
#else
    const dim_t i = (dim_t)round(x), j = (dim_t)round(y);
    out[o] = in[plane + i * s0 + j * s1];
#endif
}
