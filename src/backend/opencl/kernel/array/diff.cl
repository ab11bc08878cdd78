/*
 * First (isDiff2 0) and second (isDiff2 1) differences along DIM, one
 * work-item per output element; dimension 2 is folded into axis 0 and
 * dimension 3 into axis 1. Integer types (UT their unsigned form) wrap
 * modulo their width; complex values subtract part by part.
 */
#ifdef UT
#define SUB(a, b) ((T)((UT)(a) - (UT)(b)))
#define ADD(a, b) ((T)((UT)(a) + (UT)(b)))
#else
#define SUB(a, b) ((a) - (b))
#define ADD(a, b) ((a) + (b))
#endif

__kernel void diff_kernel(__global T *out, KParam op, __global const T *in, KParam ip,
                          int blocksPerMatX, int blocksPerMatY) {
    const unsigned idz = get_group_id(0) / blocksPerMatX;
    const unsigned idw = get_group_id(1) / blocksPerMatY;
    const unsigned blockIdx_x = get_group_id(0) - idz * blocksPerMatX;
    const unsigned blockIdx_y = get_group_id(1) - idw * blocksPerMatY;
    const dim_t idx = get_local_id(0) + (dim_t)blockIdx_x * get_local_size(0);
    const dim_t idy = get_local_id(1) + (dim_t)blockIdx_y * get_local_size(1);
    if (idx >= op.dims[0] || idy >= op.dims[1] || idz >= op.dims[2] || idw >= op.dims[3]) return;
    __global const T *src = in + ip.offset;
    const dim_t iMem0 = idw * ip.strides[3] + idz * ip.strides[2] + idy * ip.strides[1] + idx;
    const dim_t iMem1 = iMem0 + ip.strides[DIM];
    const dim_t oMem =
        op.offset + idw * op.strides[3] + idz * op.strides[2] + idy * op.strides[1] + idx;
#if isDiff2
    const dim_t iMem2 = iMem1 + ip.strides[DIM];
    out[oMem] = ADD(SUB(SUB(src[iMem2], src[iMem1]), src[iMem1]), src[iMem0]);
#else
    out[oMem] = SUB(src[iMem1], src[iMem0]);
#endif
}
