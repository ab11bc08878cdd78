/*
 * The ramps: iota (the column-major index within a shape, repeated in
 * tiles) and range (every element its index along one dimension). A
 * work-group of 32 x 8 serves 512 x 32 elements of a matrix: each work-item
 * steps through its matrix one launch width at a time, forming the parts of
 * its values once per matrix and once per row.
 */
#define RAMP_PROLOGUE                                                                         \
    const unsigned oz = get_group_id(0) / blocksPerMatX;                                      \
    const unsigned ow = get_group_id(1) / blocksPerMatY;                                      \
    const unsigned bx = get_group_id(0) - oz * blocksPerMatX;                                 \
    const unsigned by = get_group_id(1) - ow * blocksPerMatY;                                 \
    const dim_t xx = get_local_id(0) + (dim_t)bx * get_local_size(0);                         \
    const dim_t yy = get_local_id(1) + (dim_t)by * get_local_size(1);                         \
    if (xx >= op.dims[0] || yy >= op.dims[1] || oz >= op.dims[2] || ow >= op.dims[3]) return; \
    __global T *mat = out + op.offset + ow * op.strides[3] + oz * op.strides[2];              \
    const dim_t incy = (dim_t)blocksPerMatY * get_local_size(1);                              \
    const dim_t incx = (dim_t)blocksPerMatX * get_local_size(0);

__kernel void iota_kernel(__global T *out, KParam op, int s0, int s1, int s2, int s3, int t0,
                          int t1, int t2, int t3, int blocksPerMatX, int blocksPerMatY) {
    RAMP_PROLOGUE
    /* Terms in 64 bits, accumulated in T from dimension 3 down to 0. */
    T v = (T)((dim_t)(ow % s3) * s0 * s1 * s2);
    v = v + (T)((dim_t)(oz % s2) * s0 * s1);
    for (dim_t oy = yy; oy < op.dims[1]; oy += incy) {
        const T vy = v + (T)((oy % s1) * s0);
        __global T *row = mat + oy * op.strides[1];
        for (dim_t ox = xx; ox < op.dims[0]; ox += incx) row[ox] = vy + (T)(ox % s0);
    }
}

__kernel void range_kernel(__global T *out, KParam op, int dim, int blocksPerMatX,
                           int blocksPerMatY) {
    RAMP_PROLOGUE
    const T vzw = (T)(dim == 3 ? (dim_t)ow : dim == 2 ? (dim_t)oz : 0);
    for (dim_t oy = yy; oy < op.dims[1]; oy += incy) {
        const T vyzw = vzw + (T)(dim == 1 ? oy : 0);
        __global T *row = mat + oy * op.strides[1];
        for (dim_t ox = xx; ox < op.dims[0]; ox += incx) row[ox] = vyzw + (T)(dim == 0 ? ox : 0);
    }
}
