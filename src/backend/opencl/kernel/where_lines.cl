/*
 * where on CPU devices, in two passes over one-dimensional ranges whose ids
 * from items on do nothing. Work-item id takes band id % bands of row
 * id / bands (dimension 1 fastest, then 2 and 3; RowPlace of
 * line_places.cl): positions band * b to band * (b + 1) - 1 of the row.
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
#define WHERE_CAT(a, b) a##b
#define WHERE_VEC(t, n) WHERE_CAT(t, n)
#define VEC8 WHERE_VEC(T, 8)
kernel void where_collect_kernel(global uint *scratch, global uint *counts, const global T *iData,
                                 KParam iInfo, long bands, long items, long band) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace place = rowPlace(id, bands, band, iInfo);
    const long row = place.row;
    const long first = place.first, last = place.last;
    const global T *src = iData + rowStart(place, iInfo);
    const uint base = (uint)(row * iInfo.dims[0]);
    global uint *dst = scratch + base + first;
    /* Every position is stored at the next free place and the place moves
       on only for a non-zero element: no branch to mispredict, and the
       store stays inside the band's own places (found <= j - first). Real
       types compare eight elements at once. */
    uint found = 0;
    long j = first;
#if !CPLX
    for (; j + 8 <= last; j += 8) {
        const int8 nz = convert_int8(vload8(0, src + j) != (VEC8)(0)); /* -1 or 0 */
        const uint at = base + (uint)j;
        dst[found] = at;
        found -= nz.s0;
        dst[found] = at + 1;
        found -= nz.s1;
        dst[found] = at + 2;
        found -= nz.s2;
        dst[found] = at + 3;
        found -= nz.s3;
        dst[found] = at + 4;
        found -= nz.s4;
        dst[found] = at + 5;
        found -= nz.s5;
        dst[found] = at + 6;
        found -= nz.s6;
        dst[found] = at + 7;
        found -= nz.s7;
    }
#endif
    for (; j < last; j++) {
        const T v = src[j];
#if CPLX
        const uint nonZero = (v.x != 0 || v.y != 0) ? 1u : 0u;
#else
        const uint nonZero = v != 0 ? 1u : 0u;
#endif
        dst[found] = base + (uint)j;
        found += nonZero;
    }
    counts[id] = found;
}

kernel void where_gather_kernel(global uint *oData, const global uint *scratch,
                                const global uint *counts, KParam iInfo, long bands, long items,
                                long band) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace place = rowPlace(id, bands, band, iInfo);
    const uint start = id == 0 ? 0 : counts[id - 1];
    const uint found = counts[id] - start;
    const global uint *src = scratch + place.row * iInfo.dims[0] + place.first;
    global uint *dst = oData + start;
    for (uint k = 0; k < found; k++) dst[k] = src[k];
}
