/*
 * One separable convolution pass: every line along CONV_DIM (0 or 1) of
 * each (dim 2, dim 3) slice of the signal (Ti) convolved with FLEN taps
 * (impulse) into out (T). Work-groups of 16 x 16 outputs stage 16 lines of
 * 16 + 2 (FLEN - 1) signal elements along CONV_DIM in local memory
 * (LOCAL_MEM_SIZE elements). Sums and conversions are those of
 * convolve_taps.cl, embedded in front of this text, which also names Ti, the
 * signal's element type when it is not the output's.
 */
#define TILE 16
#define TILE_LEN (TILE + 2 * (FLEN - 1))

__kernel void convolve(__global T *out, KParam oInfo, __global const Ti *signal, KParam sInfo,
                       __constant const accType *impulse, int nBBS0, int nBBS1) {
    __local Ti localMem[LOCAL_MEM_SIZE];
    const int radius = FLEN - 1;
    const unsigned b2 = get_group_id(0) / nBBS0;
    const unsigned b3 = get_group_id(1) / nBBS1;
    const int lx = get_local_id(0), ly = get_local_id(1);
    const dim_t ox = (dim_t)TILE * (get_group_id(0) - b2 * nBBS0) + lx;
    const dim_t oy = (dim_t)TILE * (get_group_id(1) - b3 * nBBS1) + ly;
    const int shift = EXPAND ? 0 : FLEN >> 1;
    __global const Ti *src = signal + sInfo.offset + b2 * sInfo.strides[2] + b3 * sInfo.strides[3];
    __global T *dst = out + b2 * oInfo.strides[2] + b3 * oInfo.strides[3];
    const dim_t d0 = sInfo.dims[0], d1 = sInfo.dims[1];
#if CONV_DIM == 0
    const int along = lx, across = ly;
#else
    const int along = ly, across = lx;
#endif
#pragma unroll
    for (int t = along; t < TILE_LEN; t += TILE) {
        const dim_t step = shift + (t - along) - radius;
#if CONV_DIM == 0
        const dim_t i = ox + step, j = oy;
#else
        const dim_t i = ox, j = oy + step;
#endif
        localMem[across * TILE_LEN + t] = (i >= 0 && i < d0 && j >= 0 && j < d1)
                                              ? src[i * sInfo.strides[0] + j * sInfo.strides[1]]
                                              : (Ti)(0);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (ox < oInfo.dims[0] && oy < oInfo.dims[1]) {
        const int c = along + radius;
        accType accum = (accType)(0);
#pragma unroll
        for (int f = 0; f < FLEN; f++)
            accum = addTap(accum, impulse[f], CONVERT_ACC(localMem[across * TILE_LEN + c - f]));
        dst[oy * oInfo.strides[1] + ox] = STORE(accum);
    }
}

/* The same pass for a CPU device, which runs a work-group as a loop over its
   work-items: one work-item per output line along dimension 0 (axis 0 its
   position along dimension 1, axis 1 the (dim 2, dim 3) slice), reading Ti
   and writing T as the tiled pass does, in runs of
   RUN outputs summed tap by tap in the order above, so that each output
   gets the same sums and the loop over a run vectorises. Runs whose reads
   all lie inside the signal skip the bounds tests. */
__kernel void convolveLines(__global T *out, KParam oInfo, __global const Ti *signal, KParam sInfo,
                            __constant const accType *impulse) {
    const dim_t oy = get_global_id(0);
    if (oy >= oInfo.dims[1]) return;
    const dim_t b = get_global_id(1);
    const dim_t b2 = b % sInfo.dims[2], b3 = b / sInfo.dims[2];
    __global const Ti *src = signal + sInfo.offset + b2 * sInfo.strides[2] + b3 * sInfo.strides[3];
    __global T *dst = out + b2 * oInfo.strides[2] + b3 * oInfo.strides[3] + oy * oInfo.strides[1];
    const int shift = EXPAND ? 0 : FLEN >> 1;
    const dim_t d0 = sInfo.dims[0], d1 = sInfo.dims[1];
    const dim_t s0 = sInfo.strides[0], s1 = sInfo.strides[1];
    const dim_t n0 = oInfo.dims[0];
    for (dim_t x0 = 0; x0 < n0; x0 += RUN) {
        accType acc[RUN];
        for (int k = 0; k < RUN; k++) acc[k] = (accType)(0);
#if CONV_DIM == 0
        __global const Ti *line = src + oy * s1;
        const bool inside = x0 + shift - (FLEN - 1) >= 0 && x0 + RUN + shift <= d0;
        for (int f = 0; f < FLEN; f++)
            addRunTap(acc, impulse[f], line, x0 + shift - f, d0, s0, true, inside);
#else
        const bool inside = x0 + RUN <= d0;
        for (int f = 0; f < FLEN; f++) {
            const dim_t j = oy + shift - f;
            const bool row = j >= 0 && j < d1;
            addRunTap(acc, impulse[f], src + (row ? j : 0) * s1, x0, d0, s0, row, inside && row);
        }
#endif
        const int m = (int)min((dim_t)RUN, n0 - x0);
        for (int k = 0; k < m; k++) dst[x0 + k] = STORE(acc[k]);
    }
}
