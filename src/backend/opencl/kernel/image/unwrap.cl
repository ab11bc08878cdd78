/*
 * Unwrap: one work-item per window and lane, the planes of dimensions 2 and
 * 3 along axis 1 (one group row each). is_column 1 puts window w in output
 * column w (local axis 1 runs over windows, axis 0 over their elements),
 * is_column 0 in output row w (axis 0 over windows, axis 1 over elements).
 * Elements outside the plane are zero.
 */
__kernel void unwrap_kernel(__global T *d_out, KParam out, __global const T *d_in, KParam in,
                            dim_t wx, dim_t wy, dim_t sx, dim_t sy, dim_t px, dim_t py, dim_t nx,
                            dim_t reps) {
    const dim_t plane = get_group_id(1);
    const dim_t w4 = plane / in.dims[2];
    const dim_t z = plane - w4 * in.dims[2];
    if (w4 >= in.dims[3]) return;
#if is_column
    const dim_t id = (dim_t)get_group_id(0) * get_local_size(1) + get_local_id(1);
    if (id >= out.dims[1]) return;
#else
    const dim_t id = get_global_id(0);
    if (id >= out.dims[0]) return;
#endif
    const dim_t spx = (id % nx) * sx - px;
    const dim_t spy = (id / nx) * sy - py;
    __global const T *iptr = d_in + in.offset + w4 * in.strides[3] + z * in.strides[2];
    __global T *optr = d_out + out.offset + w4 * out.strides[3] + z * out.strides[2];
#if is_column
    optr += id * out.strides[1];
#else
    optr += id;
#endif
    const dim_t length = wx * wy;
    for (dim_t k = 0; k < reps; ++k) {
#if is_column
        const dim_t e = k * get_local_size(0) + get_local_id(0);
#else
        const dim_t e = k * get_local_size(1) + get_local_id(1);
#endif
        if (e >= length) return;
        const dim_t x = spx + e % wx, y = spy + e / wx;
        T val = (T)0;
        if (x >= 0 && x < in.dims[0] && y >= 0 && y < in.dims[1])
            val = iptr[y * in.strides[1] + x * in.strides[0]];
#if is_column
        optr[e] = val;
#else
        optr[e * out.strides[1]] = val;
#endif
    }
}
