/*
 * The minimum and maximum with index along one dimension, one work-item per
 * output element: work-item t owns output element t (out and loc are
 * packed), walks its line of in along dim in order and keeps the winning
 * slot (ireduce_ops.cl).
 */
__kernel void ireduce_line(__global T *d_out, KParam oInfo, __global uint *d_loc, KParam lInfo,
                           __global const T *d_in, KParam iInfo, int dim, long count) {
    const long t = get_global_id(0);
    if (t >= count) return;
    long ids[4];
    long rest = t;
    for (int k = 0; k < 4; k++) {
        ids[k] = rest % oInfo.dims[k];
        rest /= oInfo.dims[k];
    }
    const long base = iInfo.offset + ids[0] * iInfo.strides[0] + ids[1] * iInfo.strides[1] +
                      ids[2] * iInfo.strides[2] + ids[3] * iInfo.strides[3];
    const long n = iInfo.dims[dim];
    const long stride = iInfo.strides[dim];
    T val = d_in[base];
    uint idx = 0;
    for (long p = 1; p < n; p++) fold(&val, &idx, d_in[base + p * stride], (uint)p);
    d_out[oInfo.offset + ids[0] * oInfo.strides[0] + ids[1] * oInfo.strides[1] +
          ids[2] * oInfo.strides[2] + ids[3] * oInfo.strides[3]] = val;
    d_loc[lInfo.offset + ids[0] * lInfo.strides[0] + ids[1] * lInfo.strides[1] +
          ids[2] * lInfo.strides[2] + ids[3] * lInfo.strides[3]] = idx;
}
