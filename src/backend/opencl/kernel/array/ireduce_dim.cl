/*
 * One pass of the minimum and maximum with index along dimension dim (1, 2
 * or 3). A work-group is THREADS_X work-items wide (consecutive positions of
 * dimension 0) and dimy high (1 to 8, a power of two); work-item row lidy of
 * group g along dim takes the positions g * dimy + lidy + j * group_dim *
 * dimy of its column, the group halves its dimy slots per column and writes
 * one at index g along dim of the output. The pass kind, the index buffers
 * and the group axes as in ireduce_first.cl; the reduced dimension's entry
 * counts groups of dimy positions, every other entry one index (dimension 0:
 * THREADS_X columns).
 */
kernel void ireduce_dim_kernel(global T *oData, KParam oInfo, global uint *olData,
                               const global T *iData, KParam iInfo, const global uint *ilData,
                               uint groups_x, uint groups_y, uint group_dim, int dim,
                               int is_first) {
    const uint lidx = get_local_id(0);
    const uint lidy = get_local_id(1);
    const uint dimy = get_local_size(1);
    const uint lid = lidy * THREADS_X + lidx;

    const uint zid = get_group_id(0) / groups_x;
    const uint wid = get_group_id(1) / groups_y;
    const uint groupId_x = get_group_id(0) - groups_x * zid;
    const uint groupId_y = get_group_id(1) - groups_y * wid;

    long ids[4] = {(long)groupId_x * THREADS_X + lidx, groupId_y, zid, wid};
    const long oOff = oInfo.offset + ids[3] * oInfo.strides[3] + ids[2] * oInfo.strides[2] +
                      ids[1] * oInfo.strides[1] + ids[0];
    const long id_dim_out = ids[dim];

    ids[dim] = ids[dim] * dimy + lidy;
    long iOff = iInfo.offset + ids[3] * iInfo.strides[3] + ids[2] * iInfo.strides[2] +
                ids[1] * iInfo.strides[1] + ids[0];

    /* The output position exists; the thread's first position may not. */
    bool is_valid = true;
    for (int k = 0; k < 4; k++)
        if (k != dim) is_valid = is_valid && ids[k] < iInfo.dims[k];

    const long step = (long)group_dim * dimy;
    const long istride_dim = step * iInfo.strides[dim];

    local T s_val[THREADS_X * MAX_DIMY];
    local uint s_idx[THREADS_X * MAX_DIMY];

    T val = init;
    uint idx = NO_INDEX;
    for (long id = ids[dim]; is_valid && id < iInfo.dims[dim]; id += step) {
        fold(&val, &idx, iData[iOff], is_first ? (uint)id : ilData[iOff]);
        iOff += istride_dim;
    }
    s_val[lid] = val;
    s_idx[lid] = idx;
    barrier(CLK_LOCAL_MEM_FENCE);

    for (uint k = dimy / 2; k > 0; k /= 2) {
        if (lidy < k) {
            fold(&val, &idx, s_val[lid + k * THREADS_X], s_idx[lid + k * THREADS_X]);
            s_val[lid] = val;
            s_idx[lid] = idx;
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }

    if (lidy == 0 && is_valid && id_dim_out < oInfo.dims[dim]) {
        oData[oOff] = s_val[lid];
        olData[oOff] = s_idx[lid];
    }
}
