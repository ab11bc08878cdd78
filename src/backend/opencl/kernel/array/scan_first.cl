/*
 * The inclusive scan along dimension 0. A work-group of DIMX x DIMY
 * work-items is DIMY rows of DIMX lanes; each row serves one row of the
 * array and walks lim chunks of DIMX consecutive elements, carrying the
 * running value from chunk to chunk. The in-chunk scan is a double-buffered
 * log-step scan in local memory, one barrier per step. Rows beyond the
 * array take part in every barrier but read and write nothing. Build macros:
 * To, Ti, T, DIMX, DIMY, SHARED_MEM_SIZE, init, the operator, CPLX,
 * isFinalPass.
 */
__kernel void scan_first_kernel(__global To *oData, KParam oInfo, __global To *tData, KParam tInfo,
                                __global const Ti *iData, KParam iInfo, uint groups_x,
                                uint groups_y, uint lim) {
    const int lidx = get_local_id(0);
    const int lidy = get_local_id(1);
    const int lid = lidy * DIMX + lidx;

    const ScanGroup g = scanGroup(groups_x, groups_y);
    const int zid = g.zid, wid = g.wid, groupId_x = g.gx, groupId_y = g.gy;
    const int xid = groupId_x * DIMX * lim + lidx;
    const int yid = groupId_y * DIMY + lidy;

    const bool cond_yzw = yid < oInfo.dims[1] && zid < oInfo.dims[2] && wid < oInfo.dims[3];
    if (cond_yzw) {
        iData +=
            wid * iInfo.strides[3] + zid * iInfo.strides[2] + yid * iInfo.strides[1] + iInfo.offset;
        tData +=
            wid * tInfo.strides[3] + zid * tInfo.strides[2] + yid * tInfo.strides[1] + tInfo.offset;
        oData +=
            wid * oInfo.strides[3] + zid * oInfo.strides[2] + yid * oInfo.strides[1] + oInfo.offset;
    }

    __local To l_val0[SHARED_MEM_SIZE];
    __local To l_val1[SHARED_MEM_SIZE];
    __local To l_tmp[DIMY];
    __local To *l_val = l_val0;
    int flip = 0;

    const To init_val = init;
    const bool isLast = lidx == DIMX - 1;
    To val = init_val;
    int id = xid;

    for (uint k = 0; k < lim; k++) {
        if (isLast) l_tmp[lidy] = val;
        const bool cond = id < oInfo.dims[0] && cond_yzw;
        val = cond ? transform(iData[id]) : init_val;
        l_val[lid] = val;
        barrier(CLK_LOCAL_MEM_FENCE);
        for (int off = 1; off < DIMX; off *= 2) {
            if (lidx >= off) val = binOp(val, l_val[lid - off]);
            flip = 1 - flip;
            l_val = flip ? l_val1 : l_val0;
            l_val[lid] = val;
            barrier(CLK_LOCAL_MEM_FENCE);
        }
        val = binOp(val, l_tmp[lidy]);
        if (cond) oData[id] = val;
        id += DIMX;
        barrier(CLK_LOCAL_MEM_FENCE);
    }

    if (!isFinalPass && isLast && cond_yzw) tData[groupId_x] = val;
}

/*
 * Every block after the first of a row combines the scanned total of the
 * blocks before it into each element of its segment.
 */
__kernel void bcast_first_kernel(__global To *oData, KParam oInfo, __global const To *tData,
                                 KParam tInfo, uint groups_x, uint groups_y, uint lim) {
    const int lidx = get_local_id(0);
    const int lidy = get_local_id(1);
    const ScanGroup g = scanGroup(groups_x, groups_y);
    const int zid = g.zid, wid = g.wid, groupId_x = g.gx, groupId_y = g.gy;
    const int xid = groupId_x * get_local_size(0) * lim + lidx;
    const int yid = groupId_y * get_local_size(1) + lidy;

    if (groupId_x == 0) return;
    if (yid >= oInfo.dims[1] || zid >= oInfo.dims[2] || wid >= oInfo.dims[3]) return;

    tData +=
        wid * tInfo.strides[3] + zid * tInfo.strides[2] + yid * tInfo.strides[1] + tInfo.offset;
    oData +=
        wid * oInfo.strides[3] + zid * oInfo.strides[2] + yid * oInfo.strides[1] + oInfo.offset;
    const To accum = tData[groupId_x - 1];
    int id = xid;
    for (uint k = 0; k < lim && id < oInfo.dims[0]; k++, id += DIMX) {
        oData[id] = binOp(accum, oData[id]);
    }
}
