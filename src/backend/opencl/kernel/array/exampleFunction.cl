/*
 * The sample kernel: work-item (x, y) copies element (x, y) of every matrix
 * of the batch (dimensions 2 and 3) from src to dst, which have the same
 * dims. method is not interpreted.
 */
__kernel void example(__global T *d_dst, KParam oInfo, __global const T *d_src, KParam iInfo,
                      int method) {
    (void)method;
    const dim_t i0 = get_global_id(0);
    const dim_t i1 = get_global_id(1);
    if (i0 >= oInfo.dims[0] || i1 >= oInfo.dims[1]) return;
    for (dim_t i3 = 0; i3 < oInfo.dims[3]; i3++) {
        for (dim_t i2 = 0; i2 < oInfo.dims[2]; i2++) {
            const dim_t o = oInfo.offset + i0 * oInfo.strides[0] + i1 * oInfo.strides[1] +
                            i2 * oInfo.strides[2] + i3 * oInfo.strides[3];
            const dim_t i = iInfo.offset + i0 * iInfo.strides[0] + i1 * iInfo.strides[1] +
                            i2 * iInfo.strides[2] + i3 * iInfo.strides[3];
            d_dst[o] = d_src[i];
        }
    }
}
