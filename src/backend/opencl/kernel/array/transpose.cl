/*
 * Transpose of every matrix of a batch through a TILE_DIM x TILE_DIM tile in
 * local memory, rows one element wider than the tile. A group of
 * TILE_DIM x THREADS_Y work-items reads one tile along input dimension 0 and
 * writes it along output dimension 0. IS32MULTIPLE: both extents are whole
 * multiples of the tile, so no bounds test is made. DOCONJUGATE (complex
 * types only): the imaginary part of every written element changes sign.
 */
__kernel void transpose(__global T *oData, const KParam out, __global const T *iData,
                        const KParam in, const int blocksPerMatX, const int blocksPerMatY) {
    __local T shrdMem[TILE_DIM * (TILE_DIM + 1)];
    const int shrdStride = TILE_DIM + 1;
    const int lx = get_local_id(0);
    const int ly = get_local_id(1);
    const long gx = get_group_id(0);
    const long gy = get_group_id(1);
    const long k = gx / blocksPerMatX;
    const long l = gy / blocksPerMatY;
    const long x0 = (long)(gx - k * blocksPerMatX) * TILE_DIM;
    const long y0 = (long)(gy - l * blocksPerMatY) * TILE_DIM;

    __global const T *src = iData + in.offset + k * in.strides[2] + l * in.strides[3];
    __global T *dst = oData + out.offset + k * out.strides[2] + l * out.strides[3];

    for (int r = 0; r < TILE_DIM; r += THREADS_Y) {
        const long i = x0 + lx;
        const long j = y0 + ly + r;
        if (IS32MULTIPLE || (i < in.dims[0] && j < in.dims[1]))
            shrdMem[(ly + r) * shrdStride + lx] = src[j * in.strides[1] + i * in.strides[0]];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int r = 0; r < TILE_DIM; r += THREADS_Y) {
        const long i = y0 + lx;
        const long j = x0 + ly + r;
        if (IS32MULTIPLE || (i < out.dims[0] && j < out.dims[1]))
            dst[j * out.strides[1] + i * out.strides[0]] = doOp(shrdMem[lx * shrdStride + ly + r]);
    }
}
