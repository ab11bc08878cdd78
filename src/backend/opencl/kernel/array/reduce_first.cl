/*
 * One reduction pass along dimension 0. A work-group is DIMX work-items wide
 * and THREADS_PER_GROUP / DIMX rows high; each row folds DIMX * repeat
 * consecutive elements of one input row (each work-item every DIMX-th one,
 * or with CHUNKED repeat consecutive ones, starting from init), halves its
 * DIMX values to one and writes it at position groupId_x of its output row.
 * Group axis 0 carries groups_x groups per index of dimension 2, axis 1
 * groups_y row groups per index of dimension 3. Out-of-range work-items
 * still meet every barrier.
 */
kernel void reduce_first_kernel(global To *oData, KParam oInfo, const global Ti *iData,
                                KParam iInfo, uint groups_x, uint groups_y, uint repeat,
                                int change_nan, To nanval) {
    const uint lidx = get_local_id(0);
    const uint lidy = get_local_id(1);
    const uint lid = lidy * get_local_size(0) + lidx;

    const uint zid = get_group_id(0) / groups_x;
    const uint wid = get_group_id(1) / groups_y;
    const uint groupId_x = get_group_id(0) - groups_x * zid;
    const uint groupId_y = get_group_id(1) - groups_y * wid;
#if CHUNKED
    /* Each work-item folds repeat consecutive elements (a CPU device reads
       them from one run of cache lines). */
    const long xid = ((long)groupId_x * get_local_size(0) + lidx) * repeat;
#else
    const long xid = (long)groupId_x * get_local_size(0) * repeat + lidx;
#endif
    const uint yid = groupId_y * get_local_size(1) + lidy;

    iData +=
        iInfo.offset + wid * iInfo.strides[3] + zid * iInfo.strides[2] + yid * iInfo.strides[1];
    oData +=
        oInfo.offset + wid * oInfo.strides[3] + zid * oInfo.strides[2] + yid * oInfo.strides[1];

    const bool cond = yid < iInfo.dims[1] && zid < iInfo.dims[2] && wid < iInfo.dims[3];

    local To s_val[THREADS_PER_GROUP];

    /* Positions along the row in 64 bits: a row may hold 2^31 elements or more. */
#if CHUNKED
    const long last = xid + (long)repeat;
    const long lim = min(last, (long)iInfo.dims[0]);
    const long item_step = 1;
#else
    const long last = xid + (long)repeat * DIMX;
    const long lim = min(last, (long)iInfo.dims[0]);
    const long item_step = DIMX;
#endif

    To out_val = init;
    for (long id = xid; cond && id < lim; id += item_step) {
        To in_val = transform(iData[id]);
        if (change_nan) in_val = replaceNaN(in_val, nanval);
        out_val = binOp(in_val, out_val);
    }

    s_val[lid] = out_val;
    barrier(CLK_LOCAL_MEM_FENCE);

    local To *s_ptr = s_val + lidy * DIMX;

    if (DIMX == 256) {
        if (lidx < 128) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 128]);
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (DIMX >= 128) {
        if (lidx < 64) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 64]);
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (DIMX >= 64) {
        if (lidx < 32) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 32]);
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (lidx < 16) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 16]);
    barrier(CLK_LOCAL_MEM_FENCE);
    if (lidx < 8) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 8]);
    barrier(CLK_LOCAL_MEM_FENCE);
    if (lidx < 4) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 4]);
    barrier(CLK_LOCAL_MEM_FENCE);
    if (lidx < 2) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 2]);
    barrier(CLK_LOCAL_MEM_FENCE);
    if (lidx < 1) s_ptr[lidx] = binOp(s_ptr[lidx], s_ptr[lidx + 1]);
    barrier(CLK_LOCAL_MEM_FENCE);

    if (cond && lidx == 0) oData[groupId_x] = s_ptr[0];
}
