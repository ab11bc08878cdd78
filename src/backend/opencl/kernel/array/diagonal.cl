/*
 * Diagonal matrices from the columns of an input, and the diagonals of the
 * matrices of an input. The diagonal num lies above the main diagonal for
 * num > 0 and below it for num < 0.
 */

/* Work-item (idx, idy) of matrix idz: input element p of column idz on the
 * diagonal, ZERO elsewhere. Matrices lie side by side along axis 0. */
__kernel void diagCreateKernel(__global T *oData, KParam oInfo, __global const T *iData,
                               KParam iInfo, int num, int groups_x) {
    const unsigned idz = get_group_id(0) / groups_x;
    const unsigned groupId_x = get_group_id(0) - idz * groups_x;
    const dim_t idx = get_local_id(0) + (dim_t)groupId_x * get_local_size(0);
    const dim_t idy = get_global_id(1);
    if (idx >= oInfo.dims[0] || idy >= oInfo.dims[1] || idz >= oInfo.dims[2]) return;
    T value = ZERO;
    if (idy == idx + num) {
        const dim_t p = num > 0 ? idx : idy;
        value = iData[iInfo.offset + idz * iInfo.strides[1] + p];
    }
    oData[oInfo.offset + idz * oInfo.strides[2] + idy * oInfo.strides[1] + idx] = value;
}

/* Work-item idx of column (idz, idw): element (idx + max(-num, 0),
 * idx + max(num, 0)) of matrix (idz, idw). Axis 1 runs over the columns. */
__kernel void diagExtractKernel(__global T *oData, KParam oInfo, __global const T *iData,
                                KParam iInfo, int num, int groups_z) {
    const dim_t idx = get_global_id(0);
    const unsigned g = get_group_id(1);
    const unsigned idw = g / groups_z;
    const unsigned idz = g - idw * groups_z;
    if (idx >= oInfo.dims[0] || idz >= oInfo.dims[2] || idw >= oInfo.dims[3]) return;
    const dim_t row = idx + (num < 0 ? -(dim_t)num : 0);
    const dim_t col = idx + (num > 0 ? (dim_t)num : 0);
    oData[oInfo.offset + idz * oInfo.strides[2] + idw * oInfo.strides[3] + idx] =
        iData[iInfo.offset + idz * iInfo.strides[2] + idw * iInfo.strides[3] + row +
              col * iInfo.strides[1]];
}
