// Gathers the elements of a strided input into a dense output of the same
// extents, one work-item per element.
__kernel void copyStrided(__global T *out, KParam oInfo, __global const T *in, KParam iInfo) {
    const dim_t id = get_global_id(0);
    const dim_t d0 = oInfo.dims[0], d1 = oInfo.dims[1], d2 = oInfo.dims[2];
    if (id >= d0 * d1 * d2 * oInfo.dims[3]) return;
    const dim_t i0 = id % d0;
    dim_t rest = id / d0;
    const dim_t i1 = rest % d1;
    rest /= d1;
    const dim_t i2 = rest % d2;
    const dim_t i3 = rest / d2;
    out[oInfo.offset + id] = in[iInfo.offset + i0 * iInfo.strides[0] + i1 * iInfo.strides[1] +
                                i2 * iInfo.strides[2] + i3 * iInfo.strides[3]];
}
