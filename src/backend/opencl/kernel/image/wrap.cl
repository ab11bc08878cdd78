/*
 * Wrap: one work-item per output element sums the window elements that lie
 * on it, from the last window to the first (rows of windows outermost).
 * Axis 0 holds groups_x groups per plane of dimension 2, axis 1 groups_y per
 * plane of dimension 3. Integer sums wrap (UT the unsigned type), complex
 * ones add part by part.
 */
#ifdef UT
#define ADD(a, b) ((T)((UT)(a) + (UT)(b)))
#else
#define ADD(a, b) ((a) + (b))
#endif

__kernel void wrap_kernel(__global T *optr, KParam out, __global const T *iptr, KParam in, dim_t wx,
                          dim_t wy, dim_t sx, dim_t sy, dim_t px, dim_t py, dim_t nx, dim_t ny,
                          dim_t groups_x, dim_t groups_y) {
    const dim_t idx2 = get_group_id(0) / groups_x;
    const dim_t idx3 = get_group_id(1) / groups_y;
    const dim_t oidx0 = get_local_id(0) + get_local_size(0) * (get_group_id(0) - idx2 * groups_x);
    const dim_t oidx1 = get_local_id(1) + get_local_size(1) * (get_group_id(1) - idx3 * groups_y);
    if (oidx0 >= out.dims[0] || oidx1 >= out.dims[1]) return;
    optr += out.offset + idx2 * out.strides[2] + idx3 * out.strides[3];
    iptr += idx2 * in.strides[2] + idx3 * in.strides[3] + in.offset;
    const dim_t pidx0 = oidx0 + px, pidx1 = oidx1 + py;
    const dim_t x_end = min(pidx0 / sx, nx - 1), y_end = min(pidx1 / sy, ny - 1);
    const dim_t x_off = pidx0 - sx * x_end, y_off = pidx1 - sy * y_end;
    T val = (T)0;
    for (dim_t y = y_end, yo = y_off; y >= 0 && yo < wy; --y, yo += sy) {
        for (dim_t x = x_end, xo = x_off; x >= 0 && xo < wx; --x, xo += sx) {
            const dim_t w = y * nx + x, e = yo * wx + xo;
#if is_column
            val = ADD(val, iptr[w * in.strides[1] + e]);
#else
            val = ADD(val, iptr[w + e * in.strides[1]]);
#endif
        }
    }
    optr[oidx1 * out.strides[1] + oidx0] = val;
}
