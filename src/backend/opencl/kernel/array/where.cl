/*
 * The index pass of where: after the counting scan (per-element counts
 * within each chunk of a row, in otData) and the flat scan of the chunk
 * totals (rtData), every non-zero input element writes its linear index
 * (over the input's own extents) at its rank among the non-zero elements.
 * Build macros: T (the input type), CPLX.
 */
__kernel void get_out_idx_kernel(__global uint *oData, __global const uint *otData, KParam otInfo,
                                 __global const uint *rtData, KParam rtInfo,
                                 __global const T *iData, KParam iInfo, uint groups_x,
                                 uint groups_y, uint lim) {
    const uint lidx = get_local_id(0);
    const uint lidy = get_local_id(1);
    const ScanGroup g = scanGroup(groups_x, groups_y);
    const uint zid = g.zid, wid = g.wid, groupId_x = g.gx, groupId_y = g.gy;
    const uint xid = groupId_x * get_local_size(0) * lim + lidx;
    const uint yid = groupId_y * get_local_size(1) + lidy;

    if (yid >= otInfo.dims[1] || zid >= otInfo.dims[2] || wid >= otInfo.dims[3]) return;

    const uint off = wid * otInfo.strides[3] + zid * otInfo.strides[2] + yid * otInfo.strides[1];
    const uint gid =
        wid * rtInfo.strides[3] + zid * rtInfo.strides[2] + yid * rtInfo.strides[1] + groupId_x;
    otData += off;
    iData +=
        wid * iInfo.strides[3] + zid * iInfo.strides[2] + yid * iInfo.strides[1] + iInfo.offset;

    const uint accum = gid == 0 ? 0 : rtData[gid - 1];
    uint id = xid;
    for (uint k = 0; k < lim && id < otInfo.dims[0]; k++, id += get_local_size(0)) {
        const T v = iData[id];
#if CPLX
        const bool nonZero = v.x != 0 || v.y != 0;
#else
        const bool nonZero = v != 0;
#endif
        if (nonZero) oData[otData[id] + accum - 1] = off + id;
    }
}
