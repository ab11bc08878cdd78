/*
 * where on CPU devices, in two passes over one-dimensional ranges whose ids
 * from items on do nothing. Work-item id takes band id % bands of row
 * id / bands (dimension 1 fastest, then 2 and 3): positions band * b to
 * band * (b + 1) - 1 of the row.
 *
 * where_collect_kernel reads its positions once and writes the linear index
 * (over in's own extents) of each non-zero element, in order, from the
 * linear index of its first position on in iData's scratch, which has one
 * place per element; it writes how many it found at counts[id].
 * where_gather_kernel, after the counts have been scanned in place, moves
 * each work-item's indices to their place in the output.
 *
 * Build macros: T (the input type), CPLX.
 */
kernel void where_collect_kernel(global uint *scratch, global uint *counts, const global T *iData,
                                 KParam iInfo, long bands, long items, long band) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const long b = id % bands;
    const long row = id / bands;
    const long i1 = row % iInfo.dims[1];
    const long i2 = (row / iInfo.dims[1]) % iInfo.dims[2];
    const long i3 = row / (iInfo.dims[1] * iInfo.dims[2]);
    const long first = b * band;
    const long last = min(first + band, iInfo.dims[0]);
    const global T *src = iData + iInfo.offset + i1 * iInfo.strides[1] + i2 * iInfo.strides[2] +
                          i3 * iInfo.strides[3];
    const uint base = (uint)(row * iInfo.dims[0]);
    global uint *dst = scratch + base + first;
    uint found = 0;
    for (long j = first; j < last; j++) {
        const T v = src[j];
#if CPLX
        const bool nonZero = v.x != 0 || v.y != 0;
#else
        const bool nonZero = v != 0;
#endif
        if (nonZero) dst[found++] = base + (uint)j;
    }
    counts[id] = found;
}

kernel void where_gather_kernel(global uint *oData, const global uint *scratch,
                                const global uint *counts, KParam iInfo, long bands, long items,
                                long band) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const long b = id % bands;
    const long row = id / bands;
    const uint start = id == 0 ? 0 : counts[id - 1];
    const uint found = counts[id] - start;
    const global uint *src = scratch + row * iInfo.dims[0] + b * band;
    global uint *dst = oData + start;
    for (uint k = 0; k < found; k++) dst[k] = src[k];
}
