/*
 * One reduction pass along dimension dim (1, 2 or 3) for CPU devices. Each
 * work-item owns a tile of TILE consecutive positions of dimension 0 (the
 * last tile of a row may be narrower) at one position of the two other
 * dimensions, and folds the positions band * b to band * (b + 1) - 1 of the
 * reduced dimension into one running value per position (a sum with its
 * rounding error, addInto): every step reads one run of consecutive
 * elements, so a work-item streams whole cache lines and the fold
 * vectorises along its tile. It writes its tile at index b along
 * dim of the output. No local memory, no barriers.
 *
 * When bands > 1 the output holds the bands' partial results (PARTS
 * positions along dim each: a compensated sum's running value and then its
 * error, so that the join loses nothing a band's rounding would) and the
 * launch also finishes them, without any work-item waiting for another:
 * the bands of a tile are taken in groups of `group` consecutive bands,
 * each with a counter in counts[] (per tile and position of the other two
 * dimensions, the groups' counters and then one for the tile; zero before
 * the launch, and set back to zero by the last work-item that counts in
 * each, so the next launch finds them so; lastToCount, line_places.cl).
 * A work-item, once its partial is written, counts itself in its group;
 * the last of the group to do so folds the group's partials in band order
 * into the place of the group's first band, then counts the group in the
 * tile's counter, and the last group to do so folds the groups' results in
 * order into fData (fInfo, one position along dim). The folds are the same
 * whichever work-item comes last; two levels keep the last one's share
 * small when a tile has many bands.
 *
 * Work-item id of a one-dimensional range stands for tile id % tiles, band
 * (id / tiles) % bands and position id / (tiles * bands) of the two other
 * dimensions (OA fastest, then OB; line_places.cl); ids from items on do
 * nothing. Build macros besides the operator's: dim, OA and OB (the other
 * two dimensions), TILE; COMPENSATED for the sums of a floating or complex
 * To.
 */
/*
 * The running values of both passes: addInto(s, e, v) adds v to the value
 * *s, and finish(s, e) gives the result. Sums of a floating or complex To
 * (COMPENSATED) keep the rounding error of each addition in *e
 * (compensated_sum.cl); every other operator folds as binOp does, with *e
 * unused.
 */
#ifdef COMPENSATED
#define PARTS 2
void addInto(To *s, To *e, To v) { ADD_COMPENSATED(To, *s, *e, v); }

To finish(To s, To e) { return COMPENSATED_RESULT(s, e); }

/* Four values added in one step, each addition's rounding error kept
   (ADD_FOUR_COMPENSATED): the running value and its error are read and
   written once for the four. */
void addFour(To *s, To *e, To a, To b, To c, To d) { ADD_FOUR_COMPENSATED(To, *s, *e, a, b, c, d); }
/* The error of a partial for its join: none once the sum is infinite or
   NaN (the sum is then the result). */
To partialError(To s, To e) { return isfinite(s) ? e : (To)(0); }
#else
#define PARTS 1
void addInto(To *s, To *e, To v) { *s = binOp(v, *s); }

To finish(To s, To e) { return s; }
#endif

#ifdef TILE
/* Folds the run of width positions from src into the running values acc
   and their errors err (addInto), a line at a time, asking for the same
   line of the next run (at next) as it goes. */
void foldRun(To *acc, To *err, const global Ti *src, const global Ti *next, int width) {
    for (int cb = 0; cb < width; cb += LINE_POSITIONS(Ti)) {
        LINE_AHEAD(next + cb);
        const int end = min(cb + LINE_POSITIONS(Ti), width);
        for (int c = cb; c < end; c++) addInto(acc + c, err + c, transform(src[c]));
    }
}

#ifdef COMPENSATED
/* Folds four runs of width positions, step elements apart, from src into
   acc and err, each position's four values in one step (addFour), asking
   for the same lines of the next four runs (at next) as it goes. */
void foldFourRuns(To *acc, To *err, const global Ti *src, long step, const global Ti *next,
                  int width) {
    for (int cb = 0; cb < width; cb += LINE_POSITIONS(Ti)) {
        for (int r = 0; r < 4; r++) LINE_AHEAD(next + r * step + cb);
        const int end = min(cb + LINE_POSITIONS(Ti), width);
        for (int c = cb; c < end; c++)
            addFour(acc + c, err + c, transform(src[c]), transform(src[step + c]),
                    transform(src[2 * step + c]), transform(src[3 * step + c]));
    }
}
#endif

/* The start of a tile's running values, and its results from them. */
void startTile(To *acc, To *err) {
    for (int c = 0; c < TILE; c++) {
        acc[c] = init;
        err[c] = (To)(0);
    }
}

void finishTile(To *acc, const To *err, int width) {
    for (int c = 0; c < width; c++) acc[c] = finish(acc[c], err[c]);
}

/* Folds n partial tiles of `width` positions, `step` elements apart, in
   order from the start value into acc (err the running values' errors;
   a compensated partial's error, estep elements after its value, joins
   them). The partials are taken as they are: only input elements that are
   NaN get the substitute. */
void foldPartials(To *acc, To *err, const global To *part, long n, long step, long estep,
                  int width) {
    startTile(acc, err);
    for (long j = 0; j < n; j++, part += step) {
        for (int c = 0; c < width; c++) addInto(acc + c, err + c, part[c]); /* joins */
#ifdef COMPENSATED
        for (int c = 0; c < width; c++) err[c] += part[estep + c]; /* joins */
#endif
    }
}

kernel void reduce_tile_kernel(global To *oData, KParam oInfo, global To *fData, KParam fInfo,
                               global int *counts, const global Ti *iData, KParam iInfo, long tiles,
                               long bands, long group, long items, long band, int change_nan,
                               To nanval) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const TilePlace p = tilePlace(id, tiles, bands, band, TILE, iInfo);
    const int width = p.width;
    const long first = p.first, last = p.last;
    const long step = iInfo.strides[dim];
    const global Ti *src = iData + tileStart(p, iInfo) + first * step;

    To acc[TILE], err[TILE];
    startTile(acc, err);

    /* The next run is asked for while this one is folded; the last run of
       the band asks for itself again. Compensated sums take four runs at a
       time while four are left. */
    long j = first;
#ifdef COMPENSATED
    if (width == TILE && !change_nan) {
        for (; j + 4 <= last; j += 4, src += 4 * step)
            foldFourRuns(acc, err, src, step, src + (j + 8 <= last ? 4 * step : 0), TILE);
    } else if (!change_nan) {
        for (; j + 4 <= last; j += 4, src += 4 * step)
            foldFourRuns(acc, err, src, step, src + (j + 8 <= last ? 4 * step : 0), width);
    }
#endif
    if (width == TILE && !change_nan) {
        for (; j < last; j++, src += step)
            foldRun(acc, err, src, src + (j + 1 < last ? step : 0), TILE);
    } else if (!change_nan) {
        for (; j < last; j++, src += step)
            foldRun(acc, err, src, src + (j + 1 < last ? step : 0), width);
    } else {
        for (; j < last; j++, src += step)
            for (int c = 0; c < width; c++)
                addInto(acc + c, err + c, replaceNaN(transform(src[c]), nanval));
    }
    const long pstep = oInfo.strides[dim];
    if (bands == 1) {
        finishTile(acc, err, width);
        global To *dst = oData + tileStart(p, oInfo);
        for (int c = 0; c < width; c++) dst[c] = acc[c];
        return;
    }
    global To *dst = oData + tileStart(p, oInfo) + PARTS * p.b * pstep;
    for (int c = 0; c < width; c++) dst[c] = acc[c]; /* publishes */
#ifdef COMPENSATED
    for (int c = 0; c < width; c++) dst[pstep + c] = partialError(acc[c], err[c]); /* publishes */
#endif

    const long groups = (bands + group - 1) / group;
    global int *count = counts + (id % tiles + tiles * (id / (tiles * bands))) * (groups + 1);
    const long g = p.b / group;
    const long from = g * group, members = min(group, bands - from);
    if (!lastToCount(count + g, members)) return;
    global To *part = oData + tileStart(p, oInfo);
    foldPartials(acc, err, part + PARTS * from * pstep, members, PARTS * pstep, pstep, width);
    if (groups > 1) {
        global To *gdst = part + PARTS * from * pstep;
        for (int c = 0; c < width; c++) gdst[c] = acc[c]; /* joins, publishes */
#ifdef COMPENSATED
        for (int c = 0; c < width; c++)
            gdst[pstep + c] = partialError(acc[c], err[c]); /* joins, publishes */
#endif
        if (!lastToCount(count + groups, groups)) return;
        foldPartials(acc, err, part, groups, PARTS * group * pstep, pstep, width);
    }
    finishTile(acc, err, width);
    global To *fin = fData + tileStart(p, fInfo);
    for (int c = 0; c < width; c++) fin[c] = acc[c];
}
#endif

/*
 * One reduction pass along dimension 0 for CPU devices: work-item id folds
 * band id % bands (positions band * b to band * (b + 1) - 1) of row
 * id / bands (dimension 1 fastest, then 2 and 3) and writes the value at
 * position b of its output row. It reads its positions in order into
 * LANES running values taken in turn, so that the fold vectorises and does
 * not wait on one of them, and joins them in order at the end (sums with
 * their rounding errors, addInto). With bands > 1 the band's partial takes
 * PARTS positions of the output row.
 */
#define LANES 16
kernel void reduce_rows_kernel(global To *oData, KParam oInfo, const global Ti *iData, KParam iInfo,
                               long bands, long items, long band, int change_nan, To nanval) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace p = rowPlace(id, bands, band, iInfo);
    const long first = p.first, last = p.last;
    const global Ti *src = iData + rowStart(p, iInfo);

    To acc[LANES], err[LANES];
    for (int k = 0; k < LANES; k++) {
        acc[k] = init;
        err[k] = (To)(0);
    }
    const long whole = first + (last - first) / LANES * LANES;
    long j = first;
    if (!change_nan) {
#ifdef COMPENSATED
        /* Four values of each lane in one step (addFour). */
        for (; j + 4 * LANES <= whole; j += 4 * LANES)
            for (int k = 0; k < LANES; k++) {
                const global Ti *q = src + j + k;
                addFour(acc + k, err + k, transform(q[0]), transform(q[LANES]),
                        transform(q[2 * LANES]), transform(q[3 * LANES]));
            }
#endif
        for (; j < whole; j += LANES)
            for (int k = 0; k < LANES; k++) addInto(acc + k, err + k, transform(src[j + k]));
        for (; j < last; j++) addInto(acc, err, transform(src[j]));
    } else {
        for (; j < whole; j += LANES)
            for (int k = 0; k < LANES; k++)
                addInto(acc + k, err + k, replaceNaN(transform(src[j + k]), nanval));
        for (; j < last; j++) addInto(acc, err, replaceNaN(transform(src[j]), nanval));
    }
    for (int k = 1; k < LANES; k++) {
        addInto(acc, err, acc[k]);
        err[0] += err[k];
    }
    if (bands == 1) {
        oData[rowStart(p, oInfo)] = finish(acc[0], err[0]);
        return;
    }
    /* A band's partial: PARTS positions (a compensated sum's error after
       its value), which the pass over the partials adds as values. */
    global To *dst = oData + rowStart(p, oInfo) + PARTS * p.b;
    dst[0] = acc[0];
#ifdef COMPENSATED
    dst[1] = partialError(acc[0], err[0]);
#endif
}
