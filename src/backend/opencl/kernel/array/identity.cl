/*
 * One work-item per element of every matrix: ONE where the row index equals
 * the column index, ZERO elsewhere. The work-groups of dimension 2 lie side
 * by side along axis 0, those of dimension 3 along axis 1.
 */
__kernel void identity_kernel(__global T *oData, KParam oInfo, int groups_x, int groups_y) {
    const unsigned idz = get_group_id(0) / groups_x;
    const unsigned idw = get_group_id(1) / groups_y;
    const unsigned gx = get_group_id(0) - idz * groups_x;
    const unsigned gy = get_group_id(1) - idw * groups_y;
    const dim_t idx = get_local_id(0) + (dim_t)gx * get_local_size(0);
    const dim_t idy = get_local_id(1) + (dim_t)gy * get_local_size(1);
    if (idx >= oInfo.dims[0] || idy >= oInfo.dims[1] || idz >= oInfo.dims[2] ||
        idw >= oInfo.dims[3])
        return;
    __global T *col = oData + oInfo.offset + idz * oInfo.strides[2] + idw * oInfo.strides[3] +
                      idy * oInfo.strides[1];
    col[idx] = idx == idy ? ONE : ZERO;
}
