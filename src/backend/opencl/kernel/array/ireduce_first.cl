/*
 * One pass of the minimum and maximum with index along dimension 0. A
 * work-group of THREADS_PER_GROUP work-items forms rows of dimx (32 to 256,
 * a power of two) consecutive work-items; each row takes dimx * repeat
 * consecutive positions of one input row (each work-item every dimx-th of
 * them), halves its slots to one and writes it at position groupId_x of its
 * output row. A first pass (is_first) counts the positions itself; a later
 * pass reads them from ilData, beside the values of the earlier pass (index
 * buffers share the layout of their values: olData that of oData, ilData
 * that of iData). Group axis 0 carries groups_x groups per index of
 * dimension 2, axis 1 groups_y row groups per index of dimension 3.
 * Out-of-range work-items hold the empty slot and still meet every barrier.
 * The row width and the pass kind are arguments, not build options, and the
 * group is flat, so that one program per element type and operator serves
 * every pass and a device compiles it for one group shape.
 */
kernel void ireduce_first_kernel(global T *oData, KParam oInfo, global uint *olData,
                                 const global T *iData, KParam iInfo, const global uint *ilData,
                                 uint groups_x, uint groups_y, uint repeat, uint dimx,
                                 int is_first) {
    const uint lid = get_local_id(0);
    const uint lidx = lid % dimx;
    const uint lidy = lid / dimx;

    const uint zid = get_group_id(0) / groups_x;
    const uint wid = get_group_id(1) / groups_y;
    const uint groupId_x = get_group_id(0) - groups_x * zid;
    const uint groupId_y = get_group_id(1) - groups_y * wid;
    const long xid = (long)groupId_x * dimx * repeat + lidx;
    const long yid = (long)groupId_y * (THREADS_PER_GROUP / dimx) + lidy;

    const long iOff =
        iInfo.offset + wid * iInfo.strides[3] + zid * iInfo.strides[2] + yid * iInfo.strides[1];
    const long oOff = oInfo.offset + wid * oInfo.strides[3] + zid * oInfo.strides[2] +
                      yid * oInfo.strides[1] + groupId_x;
    const bool cond = yid < iInfo.dims[1] && zid < iInfo.dims[2] && wid < iInfo.dims[3];

    local T s_val[THREADS_PER_GROUP];
    local uint s_idx[THREADS_PER_GROUP];

    T val = init;
    uint idx = NO_INDEX;
    const long lim = min(xid + (long)repeat * dimx, iInfo.dims[0]);
    for (long id = xid; cond && id < lim; id += dimx)
        fold(&val, &idx, iData[iOff + id], is_first ? (uint)id : ilData[iOff + id]);
    s_val[lid] = val;
    s_idx[lid] = idx;
    barrier(CLK_LOCAL_MEM_FENCE);

    local T *sv = s_val + lidy * dimx;
    local uint *si = s_idx + lidy * dimx;
    for (uint k = dimx / 2; k > 0; k /= 2) {
        if (lidx < k) {
            fold(&val, &idx, sv[lidx + k], si[lidx + k]);
            sv[lidx] = val;
            si[lidx] = idx;
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }

    if (cond && lidx == 0) {
        oData[oOff] = sv[0];
        olData[oOff] = si[0];
    }
}
