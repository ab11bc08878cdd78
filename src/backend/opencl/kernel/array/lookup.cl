/*
 * Gathers along dimension DIM: the coordinate along DIM of each output
 * element names an index value (element idxInfo.offset + coordinate of the
 * index buffer), converted to a 32-bit position (floating values toward
 * zero, saturated; integers by their low 32 bits) and folded into the
 * input's extent; the other coordinates are the element's own.
 */
#ifdef IDX_FLOAT
#define TO_INT(v) convert_int_sat_rtz(v)
#else
#define TO_INT(v) as_int(convert_uint(v))
#endif

__kernel void lookupND(__global in_t *optr, KParam oInfo, __global const in_t *iptr, KParam iInfo,
                       __global const idx_t *indices, KParam idxInfo, const int nBBS0,
                       const int nBBS1) {
    long g[4];
    if (!tileCoordinates(oInfo.dims, nBBS0, nBBS1, g)) return;
    long src = iInfo.offset, dst = oInfo.offset;
    for (int d = 0; d < 4; d++) {
        long pos = g[d];
        if (d == DIM) pos = trimIndex(TO_INT(indices[idxInfo.offset + g[d]]), iInfo.dims[d]);
        src += pos * iInfo.strides[d];
        dst += g[d] * oInfo.strides[d];
    }
    optr[dst] = iptr[src];
}

/* The same gather along dimension 0 into a column (every other extent of the
   output 1): one work-item per output element, no coordinates to unpick. */
__kernel void lookupColumn(__global in_t *optr, KParam oInfo, __global const in_t *iptr,
                           KParam iInfo, __global const idx_t *indices, KParam idxInfo) {
    const long i = get_global_id(0);
    if (i >= oInfo.dims[0]) return;
    const long pos = trimIndex(TO_INT(indices[idxInfo.offset + i]), iInfo.dims[0]);
    optr[oInfo.offset + i * oInfo.strides[0]] = iptr[iInfo.offset + pos * iInfo.strides[0]];
}

#ifdef RUN
/* The same gather for a CPU device into a dense column: each work-item
   gathers RUN consecutive elements in a loop of its own, the output and the
   index values read at unit steps from their first element. */
__kernel void lookupRuns(__global in_t *optr, KParam oInfo, __global const in_t *iptr, KParam iInfo,
                         __global const idx_t *indices, KParam idxInfo) {
    const long first = get_global_id(0) * RUN;
    const long n = oInfo.dims[0];
    if (first >= n) return;
    const int count = n - first < RUN ? (int)(n - first) : RUN;
    __global in_t *dst = optr + oInfo.offset + first;
    __global const idx_t *at = indices + idxInfo.offset + first;
    __global const in_t *table = iptr + iInfo.offset;
    const long len = iInfo.dims[0], step = iInfo.strides[0];
    /* Where every index value of the run lies in the table, the gather
       needs no folding and runs without a branch an element. */
    int inside = 1;
    for (int k = 0; k < count; ++k) {
        const int v = TO_INT(at[k]);
        inside &= (v >= 0) & (v < len);
    }
    if (inside && step == 1) {
        for (int k = 0; k < count; ++k) dst[k] = table[TO_INT(at[k])];
        return;
    }
    for (int k = 0; k < count; ++k) dst[k] = table[trimIndex(TO_INT(at[k]), len) * step];
}
#endif
