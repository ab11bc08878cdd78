/*
 * One reduction pass along dimension dim (1, 2 or 3). A work-group is
 * THREADS_X work-items wide (consecutive positions of dimension 0) and DIMY
 * high; work-item row lidy of group g along dim folds the positions
 * g * DIMY + lidy + j * group_dim * DIMY of its column, the group halves its
 * DIMY values per column and writes one value at index g along dim of the
 * output. Group axis 0 carries groups_x groups per index (or group) of
 * dimension 2, axis 1 the indices (or groups) of dimension 1 per index (or
 * group) of dimension 3. The step along dim is formed in 64 bits.
 */
kernel void reduce_dim_kernel(global To *oData, KParam oInfo, const global Ti *iData, KParam iInfo,
                              uint groups_x, uint groups_y, uint group_dim, int change_nan,
                              To nanval) {
    const uint lidx = get_local_id(0);
    const uint lidy = get_local_id(1);
    const uint lid = lidy * THREADS_X + lidx;

    const uint zid = get_group_id(0) / groups_x;
    const uint wid = get_group_id(1) / groups_y;
    const uint groupId_x = get_group_id(0) - groups_x * zid;
    const uint groupId_y = get_group_id(1) - groups_y * wid;
    const uint xid = groupId_x * get_local_size(0) + lidx;
    const uint yid = groupId_y;

    uint ids[4] = {xid, yid, zid, wid};

    oData += oInfo.offset + ids[3] * oInfo.strides[3] + ids[2] * oInfo.strides[2] +
             ids[1] * oInfo.strides[1] + ids[0];
    const uint id_dim_out = ids[dim];

    ids[dim] = ids[dim] * get_local_size(1) + lidy;
    iData += iInfo.offset + ids[3] * iInfo.strides[3] + ids[2] * iInfo.strides[2] +
             ids[1] * iInfo.strides[1] + ids[0];
    const uint id_dim_in = ids[dim];

    /* The output position exists; the reduced dimension may be empty. */
    bool is_valid = true;
    for (int k = 0; k < 4; k++)
        if (k != dim) is_valid = is_valid && ids[k] < iInfo.dims[k];

    const long step = (long)group_dim * DIMY;
    const long istride_dim = step * iInfo.strides[dim];

    local To s_val[THREADS_X * DIMY];

    To out_val = init;
    for (long id = id_dim_in; is_valid && id < iInfo.dims[dim]; id += step) {
        To in_val = transform(*iData);
        if (change_nan) in_val = replaceNaN(in_val, nanval);
        out_val = binOp(in_val, out_val);
        iData += istride_dim;
    }

    s_val[lid] = out_val;
    local To *s_ptr = s_val + lid;
    barrier(CLK_LOCAL_MEM_FENCE);

    if (DIMY == 8) {
        if (lidy < 4) *s_ptr = binOp(*s_ptr, s_ptr[THREADS_X * 4]);
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (DIMY >= 4) {
        if (lidy < 2) *s_ptr = binOp(*s_ptr, s_ptr[THREADS_X * 2]);
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (DIMY >= 2) {
        if (lidy < 1) *s_ptr = binOp(*s_ptr, s_ptr[THREADS_X]);
        barrier(CLK_LOCAL_MEM_FENCE);
    }

    if (lidy == 0 && is_valid && id_dim_out < oInfo.dims[dim]) *oData = *s_ptr;
}
