/*
 * The inclusive scan along dimension dim (1, 2 or 3). A work-group is
 * THREADS_X work-items along dimension 0 by DIMY rows along dim, at one
 * position of each of the two other dimensions; group g along dim covers
 * positions g * DIMY * lim to (g + 1) * DIMY * lim - 1 of its lines, in lim
 * chunks of DIMY positions, each column carrying its running value from
 * chunk to chunk. Work-items outside the array take part in every barrier
 * but read and write nothing. Build macros: To, Ti, T, dim, DIMY, THREADS_X,
 * init, the operator, CPLX, isFinalPass.
 */
__kernel void scan_dim_kernel(__global To *oData, KParam oInfo, __global To *tData, KParam tInfo,
                              __global const Ti *iData, KParam iInfo, uint groups_x, uint groups_y,
                              uint groups_dim, uint lim) {
    const int lidx = get_local_id(0);
    const int lidy = get_local_id(1);
    const int lid = lidy * THREADS_X + lidx;

    const ScanGroup g = scanGroup(groups_x, groups_y);
    const int zid = g.zid, wid = g.wid, groupId_x = g.gx, groupId_y = g.gy;
    int ids[4] = {groupId_x * get_local_size(0) + lidx, groupId_y, zid, wid};

    const int groupId_dim = ids[dim];
    const long tOff = ids[3] * tInfo.strides[3] + ids[2] * tInfo.strides[2] +
                      ids[1] * tInfo.strides[1] + ids[0] + tInfo.offset;
    ids[dim] = ids[dim] * DIMY * lim + lidy;

    const bool valid = ids[0] < oInfo.dims[0] && ids[1] < oInfo.dims[1] && ids[2] < oInfo.dims[2] &&
                       ids[3] < oInfo.dims[3];
    long oOff = ids[3] * oInfo.strides[3] + ids[2] * oInfo.strides[2] + ids[1] * oInfo.strides[1] +
                ids[0] + oInfo.offset;
    long iOff = ids[3] * iInfo.strides[3] + ids[2] * iInfo.strides[2] + ids[1] * iInfo.strides[1] +
                ids[0] + iInfo.offset;
    const long oStep = DIMY * oInfo.strides[dim];
    const long iStep = DIMY * iInfo.strides[dim];
    const int n = oInfo.dims[dim];

    __local To l_val0[THREADS_X * DIMY];
    __local To l_val1[THREADS_X * DIMY];
    __local To l_tmp[THREADS_X];
    __local To *l_val = l_val0;
    int flip = 0;

    const To init_val = init;
    const bool isLast = lidy == DIMY - 1;
    To val = init_val;
    int id = ids[dim];

    for (uint k = 0; k < lim; k++) {
        if (isLast) l_tmp[lidx] = val;
        const bool cond = valid && id < n;
        val = cond ? transform(iData[iOff]) : init_val;
        l_val[lid] = val;
        barrier(CLK_LOCAL_MEM_FENCE);
        for (int off = 1; off < DIMY; off *= 2) {
            if (lidy >= off) val = binOp(val, l_val[lid - off * THREADS_X]);
            flip = 1 - flip;
            l_val = flip ? l_val1 : l_val0;
            l_val[lid] = val;
            barrier(CLK_LOCAL_MEM_FENCE);
        }
        val = binOp(val, l_tmp[lidx]);
        if (cond) oData[oOff] = val;
        barrier(CLK_LOCAL_MEM_FENCE);
        id += DIMY;
        iOff += iStep;
        oOff += oStep;
    }

    if (!isFinalPass && valid && groupId_dim < tInfo.dims[dim] && isLast) tData[tOff] = val;
}

/*
 * Every block after the first along dim combines the scanned total of the
 * blocks before it into each element of its segment.
 */
__kernel void bcast_dim_kernel(__global To *oData, KParam oInfo, __global const To *tData,
                               KParam tInfo, uint groups_x, uint groups_y, uint groups_dim,
                               uint lim) {
    const int lidx = get_local_id(0);
    const int lidy = get_local_id(1);
    const ScanGroup g = scanGroup(groups_x, groups_y);
    const int zid = g.zid, wid = g.wid, groupId_x = g.gx, groupId_y = g.gy;
    int ids[4] = {groupId_x * get_local_size(0) + lidx, groupId_y, zid, wid};

    const int groupId_dim = ids[dim];
    if (groupId_dim == 0) return;
    const long tOff = ids[3] * tInfo.strides[3] + ids[2] * tInfo.strides[2] +
                      ids[1] * tInfo.strides[1] + ids[0] + tInfo.offset - tInfo.strides[dim];
    ids[dim] = groupId_dim * DIMY * lim + lidy;
    if (!(ids[0] < oInfo.dims[0] && ids[1] < oInfo.dims[1] && ids[2] < oInfo.dims[2] &&
          ids[3] < oInfo.dims[3]))
        return;

    long oOff = ids[3] * oInfo.strides[3] + ids[2] * oInfo.strides[2] + ids[1] * oInfo.strides[1] +
                ids[0] + oInfo.offset;
    const long oStep = DIMY * oInfo.strides[dim];
    const int n = oInfo.dims[dim];
    const To accum = tData[tOff];
    int id = ids[dim];
    for (uint k = 0; k < lim && id < n; k++, id += DIMY, oOff += oStep) {
        oData[oOff] = binOp(oData[oOff], accum);
    }
}
