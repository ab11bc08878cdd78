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
 * total in total; zero before the launch, and left so by the last place to
 * finish (leaveChain). Groups of one work-item over a
 * one-dimensional range whose ids from items on do nothing.
 *
 * The places are those of line_places.cl, the states' helpers those of
 * line_chain.cl.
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

/* A band of a row is walked as LANES consecutive parts side by side, each
   carrying its own running value, so that the combinations do not wait for
   each other: part s of a band of m positions starting at p covers p + s * l
   to p + (s + 1) * l - 1 with l about m / LANES (partLength), and the last
   part also the remaining positions. A part's running value starts from the
   total before the band combined with the folds of the parts before it. */
#define LANES 8

/* Running values and folds are kept in Acc: To, or with WRAP_T the unsigned
   type a signed sum wraps in (the same bits), so that + is the operator. */
#if defined(WRAP_T)
#define Acc WRAP_T
#else
#define Acc To
#endif

/* With VECTORS (real input and output types) a part is walked eight
   positions at a time: one vector load, the running values of the eight
   within the vector (three shifted additions), the running value carried
   in from the positions before, one vector store. The sums of a vector are
   formed in a fixed order, so float results do not depend on the timing;
   they may differ in their last bits from a walk one position at a time. */
#if defined(VECTORS)
#define STEP 8
#define SCAN_CAT_(a, b) a##b
#define SCAN_CAT(a, b) SCAN_CAT_(a, b)
#define VEC8(t) SCAN_CAT(t, 8)
typedef VEC8(Acc) Acc8;
typedef SCAN_CAT(Acc, 4) Acc4;
typedef SCAN_CAT(Acc, 2) Acc2;

/* transform of eight consecutive inputs. */
Acc8 load8(const global Ti *p) {
#if defined(NOTZERO_OP)
    return SCAN_CAT(convert_, VEC8(Acc))(vload8(0, p) != (VEC8(Ti))0) & (Acc8)1;
#else
    return SCAN_CAT(convert_, VEC8(Acc))(vload8(0, p));
#endif
}

void store8(Acc8 v, global To *p) {
#if defined(WRAP_T)
    vstore8(SCAN_CAT(as_, VEC8(To))(v), 0, p);
#else
    vstore8(v, 0, p);
#endif
}

/* The inclusive running values of the eight elements of x. */
Acc8 prefix8(Acc8 x) {
    const Acc z = 0;
    x += (Acc8)(z, x.s0, x.s1, x.s2, x.s3, x.s4, x.s5, x.s6);
    x += (Acc8)(z, z, x.s0, x.s1, x.s2, x.s3, x.s4, x.s5);
    x += (Acc8)(z, z, z, z, x.s0, x.s1, x.s2, x.s3);
    return x;
}

Acc sum8(Acc8 v) {
    const Acc4 h = v.lo + v.hi;
    const Acc2 q = h.lo + h.hi;
    return q.x + q.y;
}
#else
#define STEP 1
#endif

/* The length l of the parts of a band of m positions: about m / LANES, a
   whole number of steps, an odd number of cache lines (64 bytes) once the
   parts are that long, so that the parts' streams fall on different sets
   of the cache instead of evicting each other when m is a power of two
   (a line holds 8 or 16 values of the 4- and 8-byte types a step of 8
   serves). */
long partLength(long m) {
    const long line = max(1L, 64L / (long)sizeof(To));
    const long l = m / LANES / STEP * STEP;
    return l < 2 * line ? l : (l - line) / (2 * line) * (2 * line) + line;
}

/* A walk adds each input to a running value local to a block of BLOCK
   positions (which starts from zero) and stores that value combined with
   the running value before the block; the block's total then carries the
   running value on. A long line summed one position after the other in
   f32 adds every value to a large sum, and its rounding errors add up
   (2^20 values in [0, 1) came out about a hundred units of the sum's last
   place off); a running value carried block by block takes one rounding per
   block instead (a few units). Integer sums give the same results either
   way. */
#define BLOCK 256

/* One position of a block whose running value is loc, the running value
   before the block being from: the block's next running value; the
   output's, stored at q, is from combined with it. */
Acc walkOne(Acc from, Acc loc, const global Ti *p, global To *q) {
    const To next = binOp((To)loc, transform(*p));
    *q = binOp((To)from, next);
    return (Acc)next;
}

/* Walks positions first to last - 1 one at a time, block by block, from
   run; the running value after them. */
Acc walkBlocks(Acc run, const global Ti *src, global To *dst, long first, long last) {
    const To init_val = init;
    for (long j = first; j < last;) {
        const long end = min(last, j + BLOCK);
        Acc loc = (Acc)init_val;
        for (; j < end; j++) loc = walkOne(run, loc, src + j, dst + j);
        run = (Acc)binOp((To)run, (To)loc);
    }
    return run;
}

/* The folds f of the parts of positions first to last - 1 of src. */
void foldParts(Acc *f, const global Ti *src, long first, long last) {
    const long l = partLength(last - first);
    const global Ti *p = src + first;
#if defined(VECTORS)
    Acc8 v[LANES];
#pragma unroll
    for (int s = 0; s < LANES; s++) v[s] = (Acc8)0;
    for (long j = 0; j < l; j += STEP, p += STEP) {
#pragma unroll
        for (int s = 0; s < LANES; s++) v[s] += load8(p + s * l);
    }
#pragma unroll
    for (int s = 0; s < LANES; s++) f[s] = sum8(v[s]);
#else
    const To init_val = init; /* a brace initialiser for complex types */
#pragma unroll
    for (int s = 0; s < LANES; s++) f[s] = init_val;
    for (long j = 0; j < l; j++, p++) {
#pragma unroll
        for (int s = 0; s < LANES; s++) f[s] = binOp(f[s], transform(p[s * l]));
    }
#endif
    for (long j = first + LANES * l; j < last; j++)
        f[LANES - 1] = (Acc)binOp((To)f[LANES - 1], transform(src[j]));
}

/* The fold of a band: the folds of its parts, in order. */
To foldBand(const global Ti *src, long first, long last) {
    Acc f[LANES];
    foldParts(f, src, first, last);
    Acc acc = f[0];
#pragma unroll
    for (int s = 1; s < LANES; s++) acc += f[s];
    return (To)acc;
}

/* Walks positions first to last - 1 of src into dst as LANES parts, part s
   starting from a[s]. */
void walkParts(Acc *a, const global Ti *src, global To *dst, long first, long last) {
    const long l = partLength(last - first);
    const global Ti *p = src + first;
    global To *q = dst + first;
    const To init_val = init;
    for (long j = 0; j < l;) {
        const long end = min(l, j + BLOCK);
        Acc loc[LANES];
#pragma unroll
        for (int s = 0; s < LANES; s++) loc[s] = (Acc)init_val;
        for (; j < end; j += STEP, p += STEP, q += STEP) {
#pragma unroll
            for (int s = 0; s < LANES; s++) {
#if defined(VECTORS)
                const Acc8 y = prefix8(load8(p + s * l)) + (Acc8)(loc[s]);
                store8(y + (Acc8)(a[s]), q + s * l);
                loc[s] = y.s7;
#else
                loc[s] = walkOne(a[s], loc[s], p + s * l, q + s * l);
#endif
            }
        }
#pragma unroll
        for (int s = 0; s < LANES; s++) a[s] = (Acc)binOp((To)a[s], (To)loc[s]);
    }
    walkBlocks(a[LANES - 1], src, dst, first + LANES * l, last);
}

/* How far ahead of its reads, in bytes, a walk in one piece asks for the
   input's lines: a row crosses a 4 KiB page every 1024 f32 positions,
   where the hardware's own prefetch stops. Measured along dimension 0 of
   4096 x 4096 f32 on four of the device's threads: 1.16 of the rate of a
   plain copy instead of 0.93. */
#define WALK_AHEAD 1024

/* Walks positions first to last - 1 in one piece from run. */
void walkLine(Acc run, const global Ti *src, global To *dst, long first, long last) {
    long j = first;
#if defined(VECTORS)
    while (j + STEP <= last) {
        const long end = j + min((long)BLOCK, (last - j) / STEP * STEP);
        Acc loc = 0;
        for (; j < end; j += STEP) {
            LINE_AHEAD((const global char *)(src + j) + WALK_AHEAD);
            const Acc8 y = prefix8(load8(src + j)) + (Acc8)(loc);
            store8(y + (Acc8)(run), dst + j);
            loc = y.s7;
        }
        run += loc;
    }
#endif
    walkBlocks(run, src, dst, j, last);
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
        walkLine((Acc)acc, src, dst, first, last);
        return;
    }
    Acc f[LANES];
    foldParts(f, src, first, last);
    if (bands > 1) {
        Acc sum = f[0];
#pragma unroll
        for (int s = 1; s < LANES; s++) sum += f[s];
        const To own = (To)sum;
        fold[id] = own; /* publishes */
        if (b == 0) {
            total[id] = own; /* publishes */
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
                        fold[j] = foldBand(src, from, min(from + band, n)); /* publishes */
                        atomic_max(state + j, 1);
                        s = 1;
                    }
                }
                if (s == 2 || j == start) break;
            }
            To run = s == 2 ? total[j] : fold[j]; /* joins; band 0's fold is its total */
            for (long i = j + 1; i < id; i++) run = binOp(run, fold[i]); /* joins */
            acc = run;
            total[id] = binOp(run, own); /* publishes */
            atomic_max(state + id, 2);
        }
    }
    Acc a[LANES];
    a[0] = (Acc)acc;
#pragma unroll
    for (int s = 1; s < LANES; s++) a[s] = a[s - 1] + f[s - 1];
    walkParts(a, src, dst, first, last);
    if (bands > 1) leaveChain(state, items);
}

#ifdef OA
/* Folds `rows` rows of width values, iStep apart from src on, into acc. */
void foldTile(global To *acc, const global Ti *src, long rows, long iStep, int width) {
    const To init_val = init;
    for (int c = 0; c < width; c++) acc[c] = binOp(init_val, transform(src[c])); /* publishes */
    for (long j = 1; j < rows; j++) {
        src += iStep;
        for (int c = 0; c < width; c++) acc[c] = binOp(acc[c], transform(src[c])); /* publishes */
    }
}

/* The rows of a block of a tile's walk: as many as fill about 128 KiB, the
   rows the block's second pass reads again from the cache, and at least 64,
   so that the running values are carried in few steps (see BLOCK). */
long tileBlockRows(int width) {
    const long rows = 128L * 1024L / ((long)width * (long)sizeof(To));
    return clamp(rows, 64L, 1024L);
}

/* Walks `rows` rows of width values, iStep apart from src on, into the rows
   oStep apart after the output row `done` (whose values are final). A walk
   of one block or less carries the running values row by row (so few
   steps lose nothing); a longer one goes block by block: the running
   values of a block start from zero (the first pass), then the running
   values before the block, the output row before it, are added to them
   (the second pass, from the cache). */
void walkTileRows(global To *done, const global Ti *src, long rows, long iStep, long oStep,
                  int width) {
    const To init_val = init;
    const long blockRows = tileBlockRows(width);
    if (rows <= blockRows) {
        for (long j = 0; j < rows; j++, src += iStep) {
            global To *dst = done + oStep;
            for (int c = 0; c < width; c++) dst[c] = binOp(done[c], transform(src[c]));
            done = dst;
        }
        return;
    }
    for (long r = 0; r < rows; r += blockRows) {
        const long n = min(blockRows, rows - r);
        global To *dst = done + oStep;
        for (int c = 0; c < width; c++) dst[c] = binOp(init_val, transform(src[c]));
        for (long j = 1; j < n; j++) {
            src += iStep;
            const global To *prev = dst;
            dst += oStep;
            for (int c = 0; c < width; c++) dst[c] = binOp(prev[c], transform(src[c]));
        }
        src += iStep;
        dst = done;
        for (long j = 0; j < n; j++) {
            dst += oStep;
            for (int c = 0; c < width; c++) dst[c] = binOp(done[c], dst[c]);
        }
        done = dst;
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
        for (int c = 0; c < width; c++) own[c] = run[c]; /* publishes */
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
                    for (int c = 0; c < width; c++) theirs[c] = run[c]; /* publishes */
                    atomic_max(state + j, 1);
                    s = 1;
                }
            }
            if (s == 2 || j == start) break;
        }
        const global To *from = (s == 2 ? total : fold) + j * tile_width;
        for (int c = 0; c < width; c++) run[c] = from[c]; /* joins */
        for (long i = j + tiles; i < id; i += tiles) {
            const global To *f = fold + i * tile_width;
            for (int c = 0; c < width; c++) run[c] = binOp(run[c], f[c]); /* joins */
        }
        for (int c = 0; c < width; c++) {
            dst[c] = binOp(run[c], transform(src[c]));
            run[c] = binOp(run[c], own[c]); /* publishes */
        }
        atomic_max(state + id, 2);
    } else {
        if (bands > 1) { /* band 0: its fold is its total */
            foldTile(run, src, last - first, iStep, width);
            for (int c = 0; c < width; c++) own[c] = run[c]; /* publishes */
            atomic_max(state + id, 2);
        }
        for (int c = 0; c < width; c++) dst[c] = binOp(init_val, transform(src[c]));
    }
    walkTileRows(dst, src + iStep, last - first - 1, iStep, oStep, width);
    if (bands > 1) leaveChain(state, items);
}
#endif
