/*
 * Sets the m x n column-major matrix at A + A_offset (leading dimension
 * lda) to offdiag off the diagonal and diag on it: the whole matrix
 * (laset_full), the diagonal and the strictly lower triangle (laset_lower)
 * or the diagonal and the strictly upper triangle (laset_upper); the other
 * elements keep their values. Work-item t of group (gx, gy) owns row
 * gx * BLK_X + t and the BLK_Y columns from gy * BLK_Y; a tile that lies
 * wholly off the diagonal (or, for laset_full, any tile when the two values
 * are equal) is written without a test per element. Positions are formed in
 * 64 bits, so any matrix that fits its buffer is reached.
 */
#if IS_CPLX
#define IS_EQUAL(lhs, rhs) ((lhs).x == (rhs).x && (lhs).y == (rhs).y)
#else
#define IS_EQUAL(lhs, rhs) ((lhs) == (rhs))
#endif

__kernel void laset_full(int m, int n, T offdiag, T diag, __global T *A, unsigned long A_offset,
                         int lda) {
    const int row = get_group_id(0) * BLK_X + get_local_id(0);
    const int c0 = get_group_id(1) * BLK_Y;
    if (row >= m) return;
    __global T *a = A + A_offset + row + (long)c0 * lda;
    const bool full =
        c0 + BLK_Y <= n && (row >= c0 + BLK_Y || row + BLK_X <= c0 || IS_EQUAL(offdiag, diag));
    if (full) {
#pragma unroll
        for (int j = 0; j < BLK_Y; ++j) a[(long)j * lda] = offdiag;
    } else {
        for (int j = 0; j < BLK_Y && c0 + j < n; ++j)
            a[(long)j * lda] = c0 + j == row ? diag : offdiag;
    }
}

__kernel void laset_lower(int m, int n, T offdiag, T diag, __global T *A, unsigned long A_offset,
                          int lda) {
    const int row = get_group_id(0) * BLK_X + get_local_id(0);
    const int c0 = get_group_id(1) * BLK_Y;
    if (row >= m || row + BLK_X <= c0) return;
    __global T *a = A + A_offset + row + (long)c0 * lda;
    if (c0 + BLK_Y <= n && row >= c0 + BLK_Y) {
#pragma unroll
        for (int j = 0; j < BLK_Y; ++j) a[(long)j * lda] = offdiag;
    } else {
        for (int j = 0; j < BLK_Y && c0 + j < n; ++j) {
            if (c0 + j == row)
                a[(long)j * lda] = diag;
            else if (c0 + j < row)
                a[(long)j * lda] = offdiag;
        }
    }
}

__kernel void laset_upper(int m, int n, T offdiag, T diag, __global T *A, unsigned long A_offset,
                          int lda) {
    const int row = get_group_id(0) * BLK_X + get_local_id(0);
    const int c0 = get_group_id(1) * BLK_Y;
    if (row >= m || row >= c0 + BLK_Y) return;
    __global T *a = A + A_offset + row + (long)c0 * lda;
    if (c0 + BLK_Y <= n && row + BLK_X <= c0) {
#pragma unroll
        for (int j = 0; j < BLK_Y; ++j) a[(long)j * lda] = offdiag;
    } else {
        for (int j = 0; j < BLK_Y && c0 + j < n; ++j) {
            if (c0 + j == row)
                a[(long)j * lda] = diag;
            else if (c0 + j > row)
                a[(long)j * lda] = offdiag;
        }
    }
}
