/*
 * The triangle of every matrix: elements with column >= row (is_upper 1) or
 * column <= row (is_upper 0) keep the input's value (ONE on the main
 * diagonal with is_unit_diag 1), all others become ZERO. A work-group of
 * 32 x 8 serves 128 rows by 32 columns; each work-item reads only the
 * elements it writes, so output and input may be one buffer.
 */
__kernel void triangle_kernel(__global T *rptr, KParam rinfo, __global const T *iptr, KParam iinfo,
                              const int groups_x, const int groups_y) {
    const unsigned oz = get_group_id(0) / groups_x;
    const unsigned ow = get_group_id(1) / groups_y;
    if (oz >= rinfo.dims[2] || ow >= rinfo.dims[3]) return;
    const unsigned g0 = get_group_id(0) - oz * groups_x;
    const unsigned g1 = get_group_id(1) - ow * groups_y;
    const dim_t xx = get_local_id(0) + (dim_t)g0 * get_local_size(0);
    const dim_t yy = get_local_id(1) + (dim_t)g1 * get_local_size(1);
    const dim_t incx = (dim_t)groups_x * get_local_size(0);
    const dim_t incy = (dim_t)groups_y * get_local_size(1);
    __global const T *imat = iptr + iinfo.offset + oz * iinfo.strides[2] + ow * iinfo.strides[3];
    __global T *rmat = rptr + rinfo.offset + oz * rinfo.strides[2] + ow * rinfo.strides[3];
    for (dim_t oy = yy; oy < rinfo.dims[1]; oy += incy) {
        __global const T *icol = imat + oy * iinfo.strides[1];
        __global T *rcol = rmat + oy * rinfo.strides[1];
        for (dim_t ox = xx; ox < rinfo.dims[0]; ox += incx) {
            const bool keep = is_upper ? oy >= ox : oy <= ox;
            T value = ZERO;
            if (keep) value = (is_unit_diag && oy == ox) ? ONE : icol[ox];
            rcol[ox] = value;
        }
    }
}
