/*
 * The places of the work-items of the CPU line programs (reductions, scans,
 * squared deviations and where along a dimension), put in front of each of
 * those programs. A line of n positions is cut into bands of `band`
 * consecutive positions, the last one possibly shorter.
 *
 * RowPlace, along dimension 0: place id stands for band id % bands of row
 * id / bands, rows counted with dimension 1 fastest, then 2 and 3.
 * TilePlace, along dim (1, 2 or 3; needs the build macros OA and OB, the
 * two other dimensions): place id stands for tile id % tiles of `width`
 * consecutive positions of dimension 0 (the last tile may be narrower),
 * band (id / tiles) % bands along dim, and position id / (tiles * bands) of
 * dimensions OA (fastest) and OB.
 *
 * lastToCount finds the last of the places whose partial results are then
 * joined in the same launch; LINE_AHEAD asks for a cache line before the
 * walk of a tile reads it.
 */

/* Asks for the cache line at p ahead of its read, where the device's
   compiler offers it: the hardware's own prefetch follows neither the jump
   from one run of a tile to the next nor a run across a 4 KiB page. The
   compiler keeps one flat memory for every address space, so the pointer
   made from the address names the same byte. A build for a device that
   cannot load prefetch requests defines QL_NO_HINTS. */
#if defined(__has_builtin) && !defined(QL_NO_HINTS)
#if __has_builtin(__builtin_prefetch)
#define LINE_AHEAD(p) __builtin_prefetch((const void *)(ulong)(p), 0, 1)
#endif
#endif
#ifndef LINE_AHEAD
#define LINE_AHEAD(p)
#endif

/* The values of type t in a 64-byte cache line. */
#define LINE_POSITIONS(t) (64 / (int)sizeof(t))
typedef struct {
    long b;           /* the band of the row */
    long row;         /* the row */
    long i1, i2, i3;  /* the row's indices along dimensions 1 to 3 */
    long first, last; /* the band's positions: first to last - 1 */
} RowPlace;

RowPlace rowPlace(long id, long bands, long band, KParam info) {
    RowPlace p;
    p.b = id % bands;
    p.row = id / bands;
    p.i1 = p.row % info.dims[1];
    p.i2 = (p.row / info.dims[1]) % info.dims[2];
    p.i3 = p.row / (info.dims[1] * info.dims[2]);
    p.first = p.b * band;
    p.last = min(p.first + band, info.dims[0]);
    return p;
}

/* The index of position 0 of the place's row in an array of info (the
   input's, or an output's with the same rows). */
long rowStart(RowPlace p, KParam info) {
    return info.offset + p.i1 * info.strides[1] + p.i2 * info.strides[2] + p.i3 * info.strides[3];
}

#ifdef OA
typedef struct {
    long b;           /* the band along dim */
    long oa, ob;      /* the position along dimensions OA and OB */
    long i0;          /* the tile's first position along dimension 0 */
    int width;        /* the tile's positions along dimension 0 */
    long first, last; /* the band's positions along dim: first to last - 1 */
} TilePlace;

TilePlace tilePlace(long id, long tiles, long bands, long band, long tileWidth, KParam info) {
    TilePlace p;
    const long other = id / (tiles * bands);
    p.b = (id / tiles) % bands;
    p.oa = other % info.dims[OA];
    p.ob = other / info.dims[OA];
    p.i0 = (id % tiles) * tileWidth;
    p.width = (int)min(tileWidth, info.dims[0] - p.i0);
    p.first = p.b * band;
    p.last = min(p.first + band, info.dims[dim]);
    return p;
}

/* The index of the tile's first element at position 0 along dim in an
   array of info. */
long tileStart(TilePlace p, KParam info) {
    return info.offset + p.i0 + p.oa * info.strides[OA] + p.ob * info.strides[OB];
}
#endif

/* Whether the calling work-item is the last of n to count itself in
   *counter: its stores before the count are made visible to the last one,
   which reads the others' after it and sets the counter back to zero (the
   next launch finds it so). No work-item waits for another. Every access
   of the counter is atomic.
   The kernels that join published results this way mark, for the race
   stage of the tests (scripts/race_reports.awk), each line that stores a
   result a place publishes before it counts itself in or sets its state
   with a comment "publishes", and each line by which a place reads or
   overwrites the published results of others after its count or their
   state with "joins".
   Test builds may define HOLD_AFTER_COUNT: a place that counted itself in,
   but not last, then holds for that many atomic reads of the counter before
   it goes on, so that in a join whose places count themselves in before
   they publish, the last place reads parts that are not there yet, and the
   join's result shows it. */
bool lastToCount(global int *counter, long n) {
    mem_fence(CLK_GLOBAL_MEM_FENCE);
    if (atomic_inc(counter) != n - 1) {
#ifdef HOLD_AFTER_COUNT
        for (int k = 0; k < HOLD_AFTER_COUNT; ++k) atomic_add(counter, 0);
#endif
        return false;
    }
    atomic_xchg(counter, 0);
    mem_fence(CLK_GLOBAL_MEM_FENCE);
    return true;
}
