/*
 * The inclusive scans of CPU devices: each work-item walks the positions
 * first to last - 1 of its lines (a band, or the whole line) one after the
 * other, carrying the running value, so the input and the output stream
 * through memory in order and no local memory is needed.
 *
 * A line cut into bands is scanned in the same launch, reading the input
 * from memory once: a band folds its positions (which leaves them in the
 * cache) and publishes that fold, finds the total of the bands before it
 * and publishes its own, then walks its positions again from the cache,
 * starting from that total. To find the total before band k it looks back
 * from band k - 1 to the nearest band j whose total is published (band 0's
 * fold is its total) and folds the published folds of the bands j + 1 to
 * k - 1 onto it, in order: totals are left folds of the band folds in
 * order, whichever bands were found published, so the result does not
 * depend on the timing. A band whose fold is not published after a while
 * (its work-item may have lost its core) is folded again by the waiting
 * work-item, which publishes it in its place (the same bits), so no
 * work-item waits for another for long. A work-item takes its place from a
 * ticket counter (state[items]) rather than its id, so that the bands it
 * looks back at have mostly started.
 *
 * state[k]: 0 nothing published, 1 the fold of place k in fold, 2 also its
 * total in total; zero before the launch. Groups of one work-item over a
 * one-dimensional range whose ids from items on do nothing.
 *
 * The places are those of line_places.cl.
 * scan_chain_rows_kernel scans along dimension 0: place k stands for band
 * k % bands of row k / bands (dimension 1 fastest, then 2 and 3); fold and
 * total have one value per place.
 * scan_chain_tiles_kernel scans along dim (1, 2 or 3): place k stands for
 * tile k % tiles of tile_width consecutive positions of dimension 0 (the
 * last may be narrower), whose lines the work-item walks side by side, band (k /
 * tiles) % bands and position k / (tiles * bands) of the two other
 * dimensions OA (fastest) and OB; fold and total have tile_width values per
 * place. The running values are the output's previous row, still in the
 * cache. Build macros besides the operator's: dim, OA and OB for the tiles.
 */

/* Atomic reads of the state order the reads of fold and total after them;
   the atomic writes order the writes before them. */
int stateOf(global int *state, long k) { return atomic_or(state + k, 0); }

/* The polls of a place's state before its fold is formed again. */
#define PATIENCE 4096

/* Waits a while for place k to publish at least its fold; 0 when it has
   not. */
int awaitFold(global int *state, long k) {
    for (int i = 0; i < PATIENCE; i++) {
        const int s = stateOf(state, k);
        if (s != 0) return s;
    }
    return 0;
}

/* A band of a row is walked as LANES consecutive parts side by side, each
   carrying its own running value, so that the combinations do not wait for
   each other: part s of a band of m positions starting at p covers p + s * l
   to p + (s + 1) * l - 1 with l about m / LANES (partLength), and the last
   part also the remaining positions. A part's running value starts from the total before
   the band combined with the folds of the parts before it. */
#define LANES 8

/* The length l of the parts of a band of m positions: about m / LANES, an
   odd number of cache lines (64 bytes) once the parts are that long, so
   that the parts' streams fall on different sets of the cache instead of
   evicting each other when m is a power of two. */
long partLength(long m) {
    const long line = max(1L, 64L / (long)sizeof(To));
    const long l = m / LANES;
    return l < 2 * line ? l : (l - line) / (2 * line) * (2 * line) + line;
}

/* The folds f of the parts of positions first to last - 1 of src. */
void foldParts(To *f, const global Ti *src, long first, long last) {
    const To init_val = init; /* a brace initialiser for complex types */
    const long l = partLength(last - first);
#pragma unroll
    for (int s = 0; s < LANES; s++) f[s] = init_val;
    const global Ti *p = src + first;
    for (long j = 0; j < l; j++, p++) {
#pragma unroll
        for (int s = 0; s < LANES; s++) f[s] = binOp(f[s], transform(p[s * l]));
    }
    for (long j = first + LANES * l; j < last; j++)
        f[LANES - 1] = binOp(f[LANES - 1], transform(src[j]));
}

/* The fold of a band: the folds of its parts, in order. */
To foldBand(const global Ti *src, long first, long last) {
    To f[LANES];
    foldParts(f, src, first, last);
    To acc = f[0];
#pragma unroll
    for (int s = 1; s < LANES; s++) acc = binOp(acc, f[s]);
    return acc;
}

/* split 1: every band is walked in parts (its input is read twice, the
   second time from the cache), 0: in one piece (lines left whole and too
   long for the cache). refold 0 (the output is the input) never folds
   another band again: its positions may already hold output. */
kernel void scan_chain_rows_kernel(global To *oData, KParam oInfo, global To *fold,
                                   global To *total, global int *state, const global Ti *iData,
                                   KParam iInfo, long bands, long items, long band, int split,
                                   int refold) {
    if (get_global_id(0) >= items) return;
    const long id = bands > 1 ? atomic_inc(state + items) : get_global_id(0);
    const RowPlace place = rowPlace(id, bands, band, iInfo);
    const long b = place.b;
    const long n = iInfo.dims[0];
    const long first = place.first, last = place.last;
    const global Ti *src = iData + rowStart(place, iInfo);
    global To *dst = oData + rowStart(place, oInfo);
    const To init_val = init;
    To acc = init_val;
    if (!split) {
        for (long j = first; j < last; j++) {
            acc = binOp(acc, transform(src[j]));
            dst[j] = acc;
        }
        return;
    }
    To f[LANES];
    foldParts(f, src, first, last);
    if (bands > 1) {
        To own = f[0];
#pragma unroll
        for (int s = 1; s < LANES; s++) own = binOp(own, f[s]);
        fold[id] = own;
        if (b == 0) {
            total[id] = own;
            atomic_max(state + id, 2);
        } else {
            atomic_max(state + id, 1);
            const long start = id - b; /* band 0 of the row */
            long j = id - 1;
            int s;
            for (;; j--) {
                s = stateOf(state, j);
                while (s == 0) {
                    s = awaitFold(state, j);
                    if (s == 0 && refold) {
                        const long from = (j - start) * band;
                        fold[j] = foldBand(src, from, min(from + band, n));
                        atomic_max(state + j, 1);
                        s = 1;
                    }
                }
                if (s == 2 || j == start) break;
            }
            To run = s == 2 ? total[j] : fold[j]; /* band 0's fold is its total */
            for (long i = j + 1; i < id; i++) run = binOp(run, fold[i]);
            acc = run;
            total[id] = binOp(run, own);
            atomic_max(state + id, 2);
        }
    }
    To a[LANES];
    a[0] = acc;
#pragma unroll
    for (int s = 1; s < LANES; s++) a[s] = binOp(a[s - 1], f[s - 1]);
    const long l = partLength(last - first);
    const global Ti *p = src + first;
    global To *q = dst + first;
    for (long j = 0; j < l; j++, p++, q++) {
#pragma unroll
        for (int s = 0; s < LANES; s++) {
            a[s] = binOp(a[s], transform(p[s * l]));
            q[s * l] = a[s];
        }
    }
    for (long j = first + LANES * l; j < last; j++) {
        a[LANES - 1] = binOp(a[LANES - 1], transform(src[j]));
        dst[j] = a[LANES - 1];
    }
}

#ifdef OA
/* Folds `rows` rows of width values, iStep apart from src on, into acc. */
void foldTile(global To *acc, const global Ti *src, long rows, long iStep, int width) {
    const To init_val = init;
    for (int c = 0; c < width; c++) acc[c] = binOp(init_val, transform(src[c]));
    for (long j = 1; j < rows; j++) {
        src += iStep;
        for (int c = 0; c < width; c++) acc[c] = binOp(acc[c], transform(src[c]));
    }
}

/* A place's own total slot holds its fold while it is formed (a place
   folded again by another writes the finished values to fold only), then
   the total before it, then its total. */
kernel void scan_chain_tiles_kernel(global To *oData, KParam oInfo, global To *fold,
                                    global To *total, global int *state, const global Ti *iData,
                                    KParam iInfo, long tiles, long bands, long items, long band,
                                    int tile_width, int refold) {
    if (get_global_id(0) >= items) return;
    const long id = bands > 1 ? atomic_inc(state + items) : get_global_id(0);
    const TilePlace place = tilePlace(id, tiles, bands, band, tile_width, iInfo);
    const long b = place.b;
    const int width = place.width;
    const long n = iInfo.dims[dim];
    const long first = place.first, last = place.last;
    const long iStep = iInfo.strides[dim];
    const long oStep = oInfo.strides[dim];

    /* The tile's line at position 0 of dim. */
    const global Ti *line = iData + tileStart(place, iInfo);
    const global Ti *src = line + first * iStep;
    global To *dst = oData + tileStart(place, oInfo) + first * oStep;
    const To init_val = init;
    global To *run = total + id * tile_width;
    global To *own = fold + id * tile_width;

    if (bands > 1 && b > 0) {
        foldTile(run, src, last - first, iStep, width);
        for (int c = 0; c < width; c++) own[c] = run[c];
        atomic_max(state + id, 1);
        const long start = id - b * tiles; /* band 0 of the tile */
        long j = id - tiles;
        int s;
        for (;; j -= tiles) {
            s = stateOf(state, j);
            while (s == 0) {
                s = awaitFold(state, j);
                if (s == 0 && refold) {
                    const long f = (j - start) / tiles * band;
                    foldTile(run, line + f * iStep, min(f + band, n) - f, iStep, width);
                    global To *theirs = fold + j * tile_width;
                    for (int c = 0; c < width; c++) theirs[c] = run[c];
                    atomic_max(state + j, 1);
                    s = 1;
                }
            }
            if (s == 2 || j == start) break;
        }
        const global To *from = (s == 2 ? total : fold) + j * tile_width;
        for (int c = 0; c < width; c++) run[c] = from[c];
        for (long i = j + tiles; i < id; i += tiles) {
            const global To *f = fold + i * tile_width;
            for (int c = 0; c < width; c++) run[c] = binOp(run[c], f[c]);
        }
        for (int c = 0; c < width; c++) {
            dst[c] = binOp(run[c], transform(src[c]));
            run[c] = binOp(run[c], own[c]);
        }
        atomic_max(state + id, 2);
    } else {
        if (bands > 1) { /* band 0: its fold is its total */
            foldTile(run, src, last - first, iStep, width);
            for (int c = 0; c < width; c++) own[c] = run[c];
            atomic_max(state + id, 2);
        }
        for (int c = 0; c < width; c++) dst[c] = binOp(init_val, transform(src[c]));
    }
    for (long j = first + 1; j < last; j++) {
        src += iStep;
        const global To *prev = dst;
        dst += oStep;
        for (int c = 0; c < width; c++) dst[c] = binOp(prev[c], transform(src[c]));
    }
}
#endif
