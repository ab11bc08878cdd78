/*
 * where on CPU devices, in two passes over one-dimensional ranges whose ids
 * from items on do nothing. Work-item id takes band id % bands of row
 * id / bands (dimension 1 fastest, then 2 and 3; RowPlace of
 * line_places.cl): positions band * b to band * (b + 1) - 1 of the row.
 *
 * where_collect_kernel reads its positions once and writes the linear index
 * (over in's own extents) of each non-zero element, in order, from the
 * linear index of its first position on in iData's scratch, which has one
 * place per element; it writes how many it found at counts[id]. The places
 * past those it found may hold anything.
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
    /* Eight elements at a time (real types): the mask of the non-zero ones
       picks their offsets from a table, the eight indices are stored at once
       from the next free place on, and the place moves on by the number of
       non-zero ones: no branch to mispredict, and the store stays inside
       the band's own places (found <= j - first). */
    uint found = 0;
    long j = first;
#if !CPLX
    /* table[m]: the positions of the set bits of m, in order, 4 bits each. */
    uint table[256];
    for (uint m = 0; m < 256; m++) {
        uint t = 0, k = 0;
        for (uint bit = 0; bit < 8; bit++) {
            if ((m >> bit) & 1) {
                t |= bit << (4 * k);
                k++;
            }
        }
        table[m] = t;
    }
    const int8 weights = (int8)(1, 2, 4, 8, 16, 32, 64, 128);
    const uint8 shifts = (uint8)(0, 4, 8, 12, 16, 20, 24, 28);
    for (; j + 8 <= last; j += 8) {
        const int8 bits = convert_int8(vload8(0, src + j) != (VEC8)(0)) & weights;
        const int4 h = bits.lo | bits.hi;
        const int2 q = h.lo | h.hi;
        const uint m = (uint)(q.x | q.y);
        const uint8 offsets = ((uint8)(table[m]) >> shifts) & (uint8)(15);
        vstore8((uint8)(base + (uint)j) + offsets, 0, dst + found);
        found += popcount(m);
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
    uint k = 0;
    for (; k + 8 <= found; k += 8) vstore8(vload8(0, src + k), 0, dst + k);
    for (; k < found; k++) dst[k] = src[k];
}
