/*
 * In-place transpose of square matrices: the group of a tile above the
 * diagonal reads the tile and its mirror into local memory, then writes each
 * transposed into the other's place; a diagonal tile is transposed by itself;
 * groups below the diagonal do nothing. Options as for the out-of-place
 * transpose.
 */
__kernel void transpose_inplace(__global T *iData, const KParam in, const int blocksPerMatX,
                                const int blocksPerMatY) {
    __local T shrdMem_s[TILE_DIM * (TILE_DIM + 1)];
    __local T shrdMem_d[TILE_DIM * (TILE_DIM + 1)];
    const int shrdStride = TILE_DIM + 1;
    const int lx = get_local_id(0);
    const int ly = get_local_id(1);
    const long gx = get_group_id(0);
    const long gy = get_group_id(1);
    const long k = gx / blocksPerMatX;
    const long l = gy / blocksPerMatY;
    const long bx = gx - k * blocksPerMatX;
    const long by = gy - l * blocksPerMatY;
    /* Every work-item reaches the one barrier: groups below the diagonal
       only skip the reads and writes. */
    const bool above = by > bx;
    const bool diagonal = by == bx;
    const long x0 = (long)bx * TILE_DIM;
    const long y0 = (long)by * TILE_DIM;
    const long d0 = in.dims[0];
    const long d1 = in.dims[1];
    const long s0 = in.strides[0];
    const long s1 = in.strides[1];
    __global T *base = iData + in.offset + k * in.strides[2] + l * in.strides[3];

    for (int r = 0; r < TILE_DIM; r += THREADS_Y) {
        const long i = x0 + lx, j = y0 + ly + r;
        if ((above || diagonal) && (IS32MULTIPLE || (i < d0 && j < d1)))
            shrdMem_s[(ly + r) * shrdStride + lx] = base[j * s1 + i * s0];
        const long i2 = y0 + lx, j2 = x0 + ly + r;
        if (above && (IS32MULTIPLE || (i2 < d0 && j2 < d1)))
            shrdMem_d[(ly + r) * shrdStride + lx] = base[j2 * s1 + i2 * s0];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int r = 0; r < TILE_DIM; r += THREADS_Y) {
        /* A diagonal tile is its own mirror (x0 == y0). */
        const long i = y0 + lx, j = x0 + ly + r;
        if ((above || diagonal) && (IS32MULTIPLE || (i < d0 && j < d1)))
            base[j * s1 + i * s0] = doOp(shrdMem_s[lx * shrdStride + ly + r]);
        const long i2 = x0 + lx, j2 = y0 + ly + r;
        if (above && (IS32MULTIPLE || (i2 < d0 && j2 < d1)))
            base[j2 * s1 + i2 * s0] = doOp(shrdMem_d[lx * shrdStride + ly + r]);
    }
}
