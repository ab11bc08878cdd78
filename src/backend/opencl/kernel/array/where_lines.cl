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
 * where_gather_kernel moves each work-item's indices to their place in the
 * output: with scanned != 0 the counts have been scanned in place; with 0
 * they are as the collect wrote them, and each work-item adds up those
 * before its own (the host does so only when the work-items are few).
 *
 * Build macros: T (the input type), CPLX; WHERE_PORTABLE keeps the collect
 * to OpenCL C alone where the device's compiler offers a compress
 * instruction.
 */
#define WHERE_COMPRESS 0
#if !CPLX && !defined(WHERE_PORTABLE) && defined(__AVX512F__) && defined(__has_builtin)
#if __has_builtin(__builtin_ia32_compresssi512_mask) &&                                         \
    __has_builtin(__builtin_ia32_cmpd512_mask) && __has_builtin(__builtin_nontemporal_store) && \
    __has_builtin(__builtin_ia32_sfence) && __has_builtin(__builtin_prefetch)
#undef WHERE_COMPRESS
#define WHERE_COMPRESS 1
#endif
#endif
/* How far ahead of its reads the compress path asks for input lines. */
#define WHERE_AHEAD 2048
/* The locality of those requests: the highest, into every level. */
#define WHERE_KEEP 3
#define WHERE_CAT(a, b) a##b
#define WHERE_VEC(t, n) WHERE_CAT(t, n)
#define VEC8 WHERE_VEC(T, 8)
#define VEC16 WHERE_VEC(T, 16)
#if !CPLX
/* The 8-bit mask of the non-zero ones among eight elements from p on. */
uint whereMask8(const global T *p) {
    const int8 bits = convert_int8(vload8(0, p) != (VEC8)(0)) & (int8)(1, 2, 4, 8, 16, 32, 64, 128);
    const int4 h = bits.lo | bits.hi;
    const int2 q = h.lo | h.hi;
    return (uint)(q.x | q.y);
}

/* Stores the indices (index of the first of the eight on) of the set bits of
   mask m from dst on, eight at once, with their positions from table; gives
   how many there are. */
uint whereStore8(global uint *dst, uint m, uint index, const uint *table) {
    const uint8 offsets = ((uint8)(table[m]) >> (uint8)(0, 4, 8, 12, 16, 20, 24, 28)) & (uint8)(15);
    vstore8((uint8)(index) + offsets, 0, dst);
    return popcount(m);
}
#endif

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
    uint found = 0;
    long j = first;
#if WHERE_COMPRESS
    /* Sixteen elements at a time: the mask of the non-zero ones compresses
       their sixteen indices to its first lanes (vpcompressd), which join the
       indices staged in a private line. Each time the staged ones reach the
       next 64-byte boundary of the scratch they go out, a whole line with a
       non-temporal store (nothing reads the scratch before the gather, so
       its lines are not fetched first); the first may be part of a line.
       The stores stay inside the band's own places (found <= j - first). */
    const int16 lanes = (int16)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint stage[48];
    uint staged = 0;
    uint room = 16 - (uint)(((ulong)dst / sizeof(uint)) & 15);
    for (; j + 16 <= last; j += 16) {
        /* Ask for the lines WHERE_AHEAD bytes on into every level of the
           cache (WHERE_KEEP): the hardware's own prefetch stops at each
           4 KiB page. Requests that bypassed the outer caches left the
           loads waiting for memory, at about two thirds of this rate. The
           device's compiler keeps one flat memory for every address space,
           so the private pointer made from the address names the same
           byte. */
        const ulong ahead = (ulong)(src + j) + WHERE_AHEAD;
        for (uint k = 0; k < 16 * sizeof(T); k += 64)
            __builtin_prefetch((const void *)(ahead + k), 0, WHERE_KEEP);
        const int16 nonZero = convert_int16(vload16(0, src + j) != (VEC16)(0));
        const ushort m =
            __builtin_ia32_cmpd512_mask(nonZero, (int16)(0), 4 /* not equal */, (ushort)0xffff);
        const int16 indices = (int16)((int)(base + (uint)j)) + lanes;
        vstore16(as_uint16(__builtin_ia32_compresssi512_mask(indices, indices, m)), 0,
                 stage + staged);
        staged += popcount((uint)m);
        while (staged >= room) {
            if (room == 16) {
                __builtin_nontemporal_store(vload16(0, stage), (global uint16 *)(dst + found));
            } else {
                for (uint k = 0; k < room; k++) dst[found + k] = stage[k];
            }
            found += room;
            staged -= room;
            vstore16(vload16(0, stage + room), 0, stage);
            vstore16(vload16(0, stage + room + 16), 0, stage + 16);
            room = 16;
        }
    }
    for (uint k = 0; k < staged; k++) dst[found + k] = stage[k];
    found += staged;
    /* Non-temporal stores are ordered with nothing else: make them visible
       before the gather reads them. */
    __builtin_ia32_sfence();
#elif !CPLX
    /* Eight elements make an 8-bit mask of the non-zero ones; the mask
       picks their offsets from a table, the eight indices are stored at
       once from the next free place on, and the place moves on by the
       number of non-zero ones: no branch to mispredict, and the store stays
       inside the band's own places (found <= j - first). The masks of a
       chunk of WHERE_CHUNK elements are formed before any of its stores: a
       loop of loads alone keeps the memory busy, where each load behind a
       store whose place hangs on the last count ran at half the rate. */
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
#define WHERE_CHUNK 256
    uchar masks[WHERE_CHUNK / 8];
    for (; j + WHERE_CHUNK <= last; j += WHERE_CHUNK) {
        for (int g = 0; g < WHERE_CHUNK / 8; g++) masks[g] = whereMask8(src + j + 8 * g);
        for (int g = 0; g < WHERE_CHUNK / 8; g++)
            found += whereStore8(dst + found, masks[g], base + (uint)(j + 8 * g), table);
    }
    for (; j + 8 <= last; j += 8)
        found += whereStore8(dst + found, whereMask8(src + j), base + (uint)j, table);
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
                                long band, int scanned) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace place = rowPlace(id, bands, band, iInfo);
    uint start = 0, found = counts[id];
    if (scanned) {
        start = id == 0 ? 0 : counts[id - 1];
        found -= start;
    } else {
        for (long i = 0; i < id; i++) start += counts[i];
    }
    const global uint *src = scratch + place.row * iInfo.dims[0] + place.first;
    global uint *dst = oData + start;
    uint k = 0;
#if WHERE_COMPRESS
    /* As in the collect: the whole 64-byte lines of the output go out with
       non-temporal stores, the parts of lines at either end with plain ones
       (the neighbouring bands write the rest of those lines). */
    const uint head = min(found, (uint)((16 - (((ulong)dst / sizeof(uint)) & 15)) & 15));
    for (; k < head; k++) dst[k] = src[k];
    for (; k + 16 <= found; k += 16) {
        __builtin_prefetch((const void *)((ulong)(src + k) + WHERE_AHEAD), 0, WHERE_KEEP);
        __builtin_nontemporal_store(vload16(0, src + k), (global uint16 *)(dst + k));
    }
    for (; k < found; k++) dst[k] = src[k];
    __builtin_ia32_sfence();
#else
    for (; k + 8 <= found; k += 8) vstore8(vload8(0, src + k), 0, dst + k);
    for (; k < found; k++) dst[k] = src[k];
#endif
}
