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
 * Build macros: T (the input type), CPLX; WHERE_PORTABLE keeps both passes
 * to OpenCL C alone where the device's compiler offers non-temporal stores
 * or a compress instruction.
 */
/* WHERE_STAGE: the indices found are staged in private memory and go out
   as whole 64-byte lines (whereFlush), as non-temporal stores where the
   device's compiler offers them with the fence that orders them
   (WHERE_STREAM, x86). WHERE_COMPRESS: the staging takes sixteen indices
   at once through the compress instruction (AVX-512). */
#if !CPLX && !defined(WHERE_PORTABLE)
#define WHERE_STAGE 1
#else
#define WHERE_STAGE 0
#endif
#define WHERE_STREAM 0
#define WHERE_COMPRESS 0
#if WHERE_STAGE && defined(__has_builtin)
#if __has_builtin(__builtin_nontemporal_store) && __has_builtin(__builtin_ia32_sfence)
#undef WHERE_STREAM
#define WHERE_STREAM 1
#endif
#if defined(__AVX512F__) && __has_builtin(__builtin_ia32_compresssi512_mask) && \
    __has_builtin(__builtin_ia32_cmpd512_mask)
#undef WHERE_COMPRESS
#define WHERE_COMPRESS 1
#endif
#endif
#if WHERE_STREAM
/* Nothing reads a line of the scratch or the output before the next
   launch, so it is not fetched before it is written. */
#define WHERE_LINE_STORE(v, p) __builtin_nontemporal_store(v, (global uint16 *)(p))
/* Non-temporal stores are ordered with nothing else: make them visible
   before the next launch reads them. */
#define WHERE_DRAIN() __builtin_ia32_sfence()
#else
#define WHERE_LINE_STORE(v, p) vstore16(v, 0, p)
#define WHERE_DRAIN()
#endif
/* How far ahead of its reads the staged form asks for lines. */
#define WHERE_AHEAD 2048
/* The locality of those requests: the highest, into every level. */
#define WHERE_KEEP 3
#define WHERE_CAT(a, b) a##b
#define WHERE_VEC(t, n) WHERE_CAT(t, n)
#define VEC8 WHERE_VEC(T, 8)
#define VEC16 WHERE_VEC(T, 16)
/* The elements that the table path takes masks of before any of its
   stores. */
#define WHERE_CHUNK 256
#if !CPLX
/* The 8-bit mask of the non-zero ones among eight elements from p on. */
uint whereMask8(const global T *p) {
    const int8 bits = convert_int8(vload8(0, p) != (VEC8)(0)) & (int8)(1, 2, 4, 8, 16, 32, 64, 128);
    const int4 h = bits.lo | bits.hi;
    const int2 q = h.lo | h.hi;
    return (uint)(q.x | q.y);
}

/* The indices (index of the first of the eight on) of the set bits of mask
   m in its first lanes, with their positions from table; the lanes past
   popcount(m) hold indices of zeros. */
uint8 whereIndices8(uint m, uint index, const uint *table) {
    const uint8 offsets = ((uint8)(table[m]) >> (uint8)(0, 4, 8, 12, 16, 20, 24, 28)) & (uint8)(15);
    return (uint8)(index) + offsets;
}

/* table[m]: the positions of the set bits of m, in order, 4 bits each. */
void whereTable(uint *table) {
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
}
#endif

/* Asks for the cache line at address a into every level of the cache
   (WHERE_KEEP), where the device's compiler offers it: the hardware's own
   prefetch stops at each 4 KiB page. Requests that bypassed the outer
   caches left the loads waiting for memory, at about two thirds of this
   rate. The device's compiler keeps one flat memory for every address
   space, so the private pointer made from the address names the same
   byte. */
#if defined(__has_builtin) && !defined(QL_NO_HINTS)
#if __has_builtin(__builtin_prefetch)
#define WHERE_PREFETCH(a) __builtin_prefetch((const void *)(a), 0, WHERE_KEEP)
#endif
#endif
#ifndef WHERE_PREFETCH
#define WHERE_PREFETCH(a)
#endif

#if WHERE_STAGE
/* Asks for the lines of the sixteen elements WHERE_AHEAD bytes on from p. */
void whereAhead16(const global T *p) {
    const ulong ahead = (ulong)p + WHERE_AHEAD;
    for (uint k = 0; k < 16 * sizeof(T); k += 64) WHERE_PREFETCH(ahead + k);
}

/* Moves the staged indices out while they reach the next 64-byte boundary
   of dst + *found (room places on): a whole line at once, the first,
   partial one with single stores. The stage holds 48 places, of which at
   most 31 are staged. */
void whereFlush(global uint *dst, uint *stage, uint *staged, uint *room, uint *found) {
    while (*staged >= *room) {
        if (*room == 16) {
            WHERE_LINE_STORE(vload16(0, stage), dst + *found);
        } else {
            for (uint k = 0; k < *room; k++) dst[*found + k] = stage[k];
        }
        *found += *room;
        *staged -= *room;
        vstore16(vload16(0, stage + *room), 0, stage);
        vstore16(vload16(0, stage + *room + 16), 0, stage + 16);
        *room = 16;
    }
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
#if !CPLX && !WHERE_COMPRESS
    uint table[256];
    whereTable(table);
#endif
#if WHERE_STAGE
    /* The indices found join a private line, which goes out whole (see
       whereFlush); the stores stay inside the band's own places
       (found + staged <= j - first). */
    uint stage[48];
    uint staged = 0;
    uint room = 16 - (uint)(((ulong)dst / sizeof(uint)) & 15);
#if WHERE_COMPRESS
    /* Sixteen elements at a time: the mask of the non-zero ones compresses
       their sixteen indices to its first lanes (vpcompressd). */
    const int16 lanes = (int16)(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (; j + 16 <= last; j += 16) {
        whereAhead16(src + j);
        const int16 nonZero = convert_int16(vload16(0, src + j) != (VEC16)(0));
        const ushort m =
            __builtin_ia32_cmpd512_mask(nonZero, (int16)(0), 4 /* not equal */, (ushort)0xffff);
        const int16 indices = (int16)((int)(base + (uint)j)) + lanes;
        vstore16(as_uint16(__builtin_ia32_compresssi512_mask(indices, indices, m)), 0,
                 stage + staged);
        staged += popcount((uint)m);
        whereFlush(dst, stage, &staged, &room, &found);
    }
#else
    /* The masks of a chunk, formed before any of its stores, each pick the
       positions of its non-zero ones from the table for the stage. */
    uchar masks[WHERE_CHUNK / 8];
    for (; j + WHERE_CHUNK <= last; j += WHERE_CHUNK) {
        for (int g = 0; g < WHERE_CHUNK / 8; g += 2) {
            whereAhead16(src + j + 8 * g);
            masks[g] = whereMask8(src + j + 8 * g);
            masks[g + 1] = whereMask8(src + j + 8 * g + 8);
        }
        for (int g = 0; g < WHERE_CHUNK / 8; g++) {
            vstore8(whereIndices8(masks[g], base + (uint)(j + 8 * g), table), 0, stage + staged);
            staged += popcount((uint)masks[g]);
            whereFlush(dst, stage, &staged, &room, &found);
        }
    }
#endif
    for (uint k = 0; k < staged; k++) dst[found + k] = stage[k];
    found += staged;
    WHERE_DRAIN();
#elif !CPLX
    /* Eight elements make an 8-bit mask of the non-zero ones; the mask
       picks their offsets from a table, the eight indices are stored at
       once from the next free place on, and the place moves on by the
       number of non-zero ones: no branch to mispredict, and the store stays
       inside the band's own places (found <= j - first). The masks of a
       chunk of WHERE_CHUNK elements are formed before any of its stores: a
       loop of loads alone keeps the memory busy, where each load behind a
       store whose place hangs on the last count ran at half the rate. */
    uchar masks[WHERE_CHUNK / 8];
    for (; j + WHERE_CHUNK <= last; j += WHERE_CHUNK) {
        for (int g = 0; g < WHERE_CHUNK / 8; g++) masks[g] = whereMask8(src + j + 8 * g);
        for (int g = 0; g < WHERE_CHUNK / 8; g++) {
            vstore8(whereIndices8(masks[g], base + (uint)(j + 8 * g), table), 0, dst + found);
            found += popcount((uint)masks[g]);
        }
    }
    for (; j + 8 <= last; j += 8) {
        const uint m = whereMask8(src + j);
        vstore8(whereIndices8(m, base + (uint)j, table), 0, dst + found);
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
#if WHERE_STAGE
    /* As in the collect: the whole 64-byte lines of the output go out at
       once, the parts of lines at either end with single stores (the
       neighbouring bands write the rest of those lines). */
    const uint head = min(found, (uint)((16 - (((ulong)dst / sizeof(uint)) & 15)) & 15));
    for (; k < head; k++) dst[k] = src[k];
    for (; k + 16 <= found; k += 16) {
        WHERE_PREFETCH((ulong)(src + k) + WHERE_AHEAD);
        WHERE_LINE_STORE(vload16(0, src + k), dst + k);
    }
    for (; k < found; k++) dst[k] = src[k];
    WHERE_DRAIN();
#else
    for (; k + 8 <= found; k += 8) vstore8(vload8(0, src + k), 0, dst + k);
    for (; k < found; k++) dst[k] = src[k];
#endif
}
