/*
 * Spatial convolution, one kernel "convolve" per BASE_DIM (1, 2 or 3). Every
 * work-group stages its tile of the signal, with a halo of f - 1 elements on
 * both sides of each convolved dimension and zeros outside the signal, in
 * local memory; each work-item then sums its output over the taps of the
 * current filter slice (impulse), tap 0 first:
 * out(p) = sum_t impulse(t) * s(p + c - t), c = 0 when EXPAND is 1 and
 * floor(f / 2) otherwise. The tap arithmetic (sums in accType, complex
 * products, STORE) is convolve_taps.cl, embedded in front of this text;
 * the sums of integer outputs (INTEGER_OUT) are stored by the integer rule
 * of signal/convolve_rules.h, embedded in front of both, which the
 * frequency road stores its results by too.
 */
#if defined(INTEGER_OUT)
#define STORE_SUM(v) STORE(ql_conv_snap(v))
#else
#define STORE_SUM(v) STORE(v)
#endif

int index(int i, int j, int k, int jstride, int kstride) { return i + j * jstride + k * kstride; }

#if BASE_DIM == 1
__kernel void convolve(__global T *out, KParam oInfo, __global const T *signal, KParam sInfo,
                       __local T *localMem, __constant const accType *impulse, KParam fInfo,
                       int nBBS0, int nBBS1, int ostep1, int ostep2, int ostep3, int sstep1,
                       int sstep2, int sstep3) {
    const int fLen = (int)fInfo.dims[0];
    const int padding = fLen - 1;
    const int L0 = get_local_size(0);
    const int shrdLen = L0 + 2 * padding;
    const unsigned b1 = get_group_id(0) / nBBS0;
    const unsigned b0 = get_group_id(0) - nBBS0 * b1;
    const unsigned b3 = get_group_id(1) / nBBS1;
    const unsigned b2 = get_group_id(1) - nBBS1 * b3;
    const int l = get_local_id(0);
    __global T *dst = out + (b1 + ostep1) * oInfo.strides[1] + (b2 + ostep2) * oInfo.strides[2] +
                      (b3 + ostep3) * oInfo.strides[3];
    __global const T *src = signal + sInfo.offset + (b1 + sstep1) * sInfo.strides[1] +
                            (b2 + sstep2) * sInfo.strides[2] + (b3 + sstep3) * sInfo.strides[3];
    dim_t gx = (dim_t)L0 * b0;
    for (int i = l; i < shrdLen; i += L0) {
        const dim_t idx = gx - padding + i;
        localMem[i] = (idx >= 0 && idx < sInfo.dims[0]) ? src[idx * sInfo.strides[0]] : (T)(0);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    gx += l;
    if (gx >= 0 && gx < oInfo.dims[0]) {
        const int lx = l + padding + (EXPAND ? 0 : fLen >> 1);
        accType accum = (accType)(0);
        for (int f = 0; f < fLen; f++)
            accum = addTap(accum, impulse[f], CONVERT_ACC(localMem[lx - f]));
        dst[gx] = STORE_SUM(accum);
    }
}
#endif

#if BASE_DIM == 2
__kernel void convolve(__global T *out, KParam oInfo, __global const T *signal, KParam sInfo,
                       __constant const accType *impulse, KParam fInfo, int nBBS0, int nBBS1,
                       int ostep2, int ostep3, int sstep2, int sstep3) {
    __local T localMem[C_SIZE];
    const int radius0 = FLEN0 - 1;
    const int radius1 = FLEN1 - 1;
    // The launcher's work-groups are 16 x 16: constant tile extents let the
    // compiler fold the tile addressing.
    const int L0 = 16, L1 = 16;
    const int shrdLen0 = L0 + 2 * radius0;
    const int shrdLen1 = L1 + 2 * radius1;
    const unsigned b0 = get_group_id(0) / nBBS0;
    const unsigned b1 = get_group_id(1) / nBBS1;
    __global T *dst = out + (b0 + ostep2) * oInfo.strides[2] + (b1 + ostep3) * oInfo.strides[3];
    __global const T *src =
        signal + sInfo.offset + (b0 + sstep2) * sInfo.strides[2] + (b1 + sstep3) * sInfo.strides[3];
    const int lx = get_local_id(0), ly = get_local_id(1);
    const dim_t gx = (dim_t)L0 * (get_group_id(0) - b0 * nBBS0) + lx;
    const dim_t gy = (dim_t)L1 * (get_group_id(1) - b1 * nBBS1) + ly;
    const dim_t s0 = sInfo.strides[0], s1 = sInfo.strides[1];
    const dim_t d0 = sInfo.dims[0], d1 = sInfo.dims[1];
    for (int b = ly; b < shrdLen1; b += L1) {
        const dim_t j = gy - ly + b - radius1;
        for (int a = lx; a < shrdLen0; a += L0) {
            const dim_t i = gx - lx + a - radius0;
            localMem[b * shrdLen0 + a] =
                (i >= 0 && i < d0 && j >= 0 && j < d1) ? src[i * s0 + j * s1] : (T)(0);
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (gx < oInfo.dims[0] && gy < oInfo.dims[1]) {
        const int ci = lx + radius0 + (EXPAND ? 0 : FLEN0 >> 1);
        const int cj = ly + radius1 + (EXPAND ? 0 : FLEN1 >> 1);
        accType accum = (accType)(0);
        for (int fj = 0; fj < FLEN1; fj++)
            for (int fi = 0; fi < FLEN0; fi++)
                accum = addTap(accum, impulse[fj * FLEN0 + fi],
                               CONVERT_ACC(localMem[(cj - fj) * shrdLen0 + (ci - fi)]));
        dst[gy * oInfo.strides[1] + gx] = STORE_SUM(accum);
    }
}

/* The same for a CPU device, which runs a work-group as a loop over its
   work-items: one work-item per output row gy (axis 0) of slice (b0, b1)
   (axes 1 and 2), in runs of RUN outputs summed tap by tap in the order
   above, so that each output gets the same sum and the loop over a run
   vectorises. Runs whose reads all lie inside the signal skip the bounds
   tests. */
__kernel void convolveLines(__global T *out, KParam oInfo, __global const T *signal, KParam sInfo,
                            __constant const accType *impulse, KParam fInfo, int ostep2, int ostep3,
                            int sstep2, int sstep3) {
    const dim_t gy = get_global_id(0);
    if (gy >= oInfo.dims[1]) return;
    const dim_t b0 = get_global_id(1), b1 = get_global_id(2);
    __global T *dst = out + (b0 + ostep2) * oInfo.strides[2] + (b1 + ostep3) * oInfo.strides[3] +
                      gy * oInfo.strides[1];
    __global const T *src =
        signal + sInfo.offset + (b0 + sstep2) * sInfo.strides[2] + (b1 + sstep3) * sInfo.strides[3];
    const dim_t s0 = sInfo.strides[0], s1 = sInfo.strides[1];
    const dim_t d0 = sInfo.dims[0], d1 = sInfo.dims[1], n0 = oInfo.dims[0];
    const int shift0 = EXPAND ? 0 : FLEN0 >> 1, shift1 = EXPAND ? 0 : FLEN1 >> 1;
    const bool rowsInside = gy + shift1 - (FLEN1 - 1) >= 0 && gy + shift1 < d1;
    for (dim_t x0 = 0; x0 < n0; x0 += RUN) {
        accType acc[RUN];
        for (int k = 0; k < RUN; k++) acc[k] = (accType)(0);
        const bool inside = rowsInside && x0 + shift0 - (FLEN0 - 1) >= 0 && x0 + RUN + shift0 <= d0;
        for (int fj = 0; fj < FLEN1; fj++) {
            const dim_t j = gy + shift1 - fj;
            const bool row = j >= 0 && j < d1;
            __global const T *line = src + (row ? j : 0) * s1;
            for (int fi = 0; fi < FLEN0; fi++)
                addRunTap(acc, impulse[fj * FLEN0 + fi], line, x0 + shift0 - fi, d0, s0, row,
                          inside);
        }
        const int m = (int)min((dim_t)RUN, n0 - x0);
        for (int k = 0; k < m; k++) dst[x0 + k] = STORE_SUM(acc[k]);
    }
}
#endif

#if BASE_DIM == 3
__kernel void convolve(__global T *out, KParam oInfo, __global const T *signal, KParam sInfo,
                       __local T *localMem, __constant const accType *impulse, KParam fInfo,
                       int nBBS0, int nBBS1, int o1, int ostep2, int ostep3, int sstep1, int sstep2,
                       int sstep3) {
    const int fLen0 = (int)fInfo.dims[0], fLen1 = (int)fInfo.dims[1], fLen2 = (int)fInfo.dims[2];
    const int radius0 = fLen0 - 1, radius1 = fLen1 - 1, radius2 = fLen2 - 1;
    const int L0 = get_local_size(0), L1 = get_local_size(1), L2 = get_local_size(2);
    const int shrdLen0 = L0 + 2 * radius0;
    const int shrdLen1 = L1 + 2 * radius1;
    const int shrdLen2 = L2 + 2 * radius2;
    const int skStride = shrdLen0 * shrdLen1;
    const int fStride = fLen0 * fLen1;
    const unsigned b2 = get_group_id(0) / nBBS0;
    __global T *dst = out + (b2 + ostep3) * oInfo.strides[3];
    __global const T *src = signal + sInfo.offset + (b2 + sstep3) * sInfo.strides[3];
    const int lx = get_local_id(0), ly = get_local_id(1), lz = get_local_id(2);
    const dim_t gx = (dim_t)L0 * (get_group_id(0) - b2 * nBBS0) + lx;
    const dim_t gy = (dim_t)L1 * get_group_id(1) + ly;
    const dim_t gz = (dim_t)L2 * get_group_id(2) + lz;
    const dim_t s0 = sInfo.strides[0], s1 = sInfo.strides[1], s2 = sInfo.strides[2];
    const dim_t d0 = sInfo.dims[0], d1 = sInfo.dims[1], d2 = sInfo.dims[2];
    for (int c = lz; c < shrdLen2; c += L2) {
        const dim_t k = gz - lz + c - radius2;
        for (int b = ly; b < shrdLen1; b += L1) {
            const dim_t j = gy - ly + b - radius1;
            for (int a = lx; a < shrdLen0; a += L0) {
                const dim_t i = gx - lx + a - radius0;
                const bool inside = i >= 0 && i < d0 && j >= 0 && j < d1 && k >= 0 && k < d2;
                localMem[index(a, b, c, shrdLen0, skStride)] =
                    inside ? src[i * s0 + j * s1 + k * s2] : (T)(0);
            }
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (gx < oInfo.dims[0] && gy < oInfo.dims[1] && gz < oInfo.dims[2]) {
        const int ci = lx + radius0 + (EXPAND ? 0 : fLen0 >> 1);
        const int cj = ly + radius1 + (EXPAND ? 0 : fLen1 >> 1);
        const int ck = lz + radius2 + (EXPAND ? 0 : fLen2 >> 1);
        accType accum = (accType)(0);
        for (int fk = 0; fk < fLen2; fk++)
            for (int fj = 0; fj < fLen1; fj++)
                for (int fi = 0; fi < fLen0; fi++)
                    accum =
                        addTap(accum, impulse[index(fi, fj, fk, fLen0, fStride)],
                               CONVERT_ACC(
                                   localMem[index(ci - fi, cj - fj, ck - fk, shrdLen0, skStride)]));
        dst[gz * oInfo.strides[2] + gy * oInfo.strides[1] + gx] = STORE_SUM(accum);
    }
}
#endif
