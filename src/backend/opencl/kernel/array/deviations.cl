/*
 * The sums of squared deviations from the mean along a dimension, on CPU
 * devices. Each work-item takes a block of its lines (a band of positions
 * along the dimension) and walks it twice: once for the block's mean, once
 * for the sum of |x - mean|^2 about it, the second walk reading what the
 * first left in the cache; no temporary of deviations is formed. It writes
 * the block's mean (mData) and sum (qData) at index b along the dimension;
 * the sums of whole lines, and the joined ones below, are divided by
 * divisor (1 for the sums themselves, the count for a variance).
 * The mean m of a block is rounded at the scale of the data: the sum of
 * the deviations about it, r = sum - n m (formed exactly from the
 * compensated sum, blockCorrection), gives the block's exact mean m + r / n
 * and its sum of squares about that mean, q - n (r / n)^2, so that data far
 * above their spread keep their last places. The block writes r / n at
 * index b of cData (mInfo's layout) beside its mean.
 * When a line is cut into several blocks, the launch also joins them in
 * order (pairwise update of count, mean and sum, mergeBlocks) into oData:
 * counts[] holds one counter per line or tile (zero before the launch),
 * and the last of its blocks to count itself in, once its own are written,
 * joins them and sets the counter back to zero; no work-item waits for
 * another. Every sum runs compensated (compensated_sum.cl), so that long
 * blocks and many of them lose no more than short ones.
 *
 * Build macros: Ti (input type), W (working type), P (its real type),
 * CPLX (1 for a complex W), dim; for var_tiles_kernel also OA, OB, TILE.
 * The range is one-dimensional; ids from items on do nothing.
 */
#if CPLX
#define SQ(d) ((d).x * (d).x + (d).y * (d).y)
#else
#define SQ(d) ((d) * (d))
#endif
#define TOW(x) ((W)(x))
#define LANES 16
/* The deviation term of x about the mean m in scope. */
#define DEV(x) SQ(TOW(x) - m)
/* Four squared deviations in one value for a compensated sum: terms that
   are never negative cannot cancel, so their pairwise sum is within a
   rounding of its own size, and a quarter of the additions carry the
   compensation. */
#define FOUR_SQUARES(a, b, c, d) ((DEV(a) + DEV(b)) + (DEV(c) + DEV(d)))

/* The sum of the deviations about the mean m of count values whose
   compensated sum is s with error e: s - count m formed with one rounding,
   which is small beside the deviations it corrects. */
W deviationSum(W s, W e, P count, W m) { return fma((W)(-count), m, s) + e; }

/* The sum of squares q about a block's rounded mean, less what the mean's
   rounding adds to it (count c^2, c the mean's correction): the sum about
   the block's exact mean. An infinite or NaN q stays as it is. */
P aboutExactMean(P q, W c, P count) { return isfinite(q) ? q - SQ(c) * count : q; }

/* The sum of squared deviations of a line from the means m (their
   corrections c, m's layout) and sums q of its `bands` blocks (mStep and
   qStep apart), each holding band of its n positions (the last the rest),
   joined in order. The running mean is kept as a value and its rounding
   error (mean, low), so that the difference of a block's mean from it keeps
   its low places however far the data lie from 0. */
P mergeBlocks(const global W *m, const global W *c, long mStep, const global P *q, long qStep,
              long bands, long n, long band) {
    P count = (P)min(band, n);
    W mean = m[0]; /* joins */
    W low = c[0];  /* joins */
    P sum = q[0];  /* joins */
    P err = 0;
    for (long b = 1; b < bands; b++) {
        const P nb = (P)min(band, n - b * band);
        const P total = count + nb;
        const W high = m[b * mStep] - mean;          /* joins */
        const W delta = high + (c[b * mStep] - low); /* joins */
        W moved, moveErr;
        TWO_SUM(W, mean, delta * (nb / total), moved, moveErr);
        mean = moved;
        low += moveErr;
        ADD_COMPENSATED(P, sum, err, q[b * qStep] + SQ(delta) * (count * nb / total)); /* joins */
        count = total;
    }
    return COMPENSATED_RESULT(sum, err);
}

/* Whether the work-item, its block written, is the last of the `bands`
   blocks of slot to count itself in (see above); none without counts. */
bool lastBlock(global int *counts, long slot, long bands) {
    return counts != 0 && lastToCount(counts + slot, bands);
}

/* Along dimension 0: id stands for band id % bands of row id / bands
   (line_places.cl). */
kernel void var_rows_kernel(global W *mData, KParam mInfo, global W *cData, global P *qData,
                            KParam qInfo, global P *oData, KParam oInfo, global int *counts,
                            const global Ti *iData, KParam iInfo, long bands, long items, long band,
                            P divisor) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace pl = rowPlace(id, bands, band, iInfo);
    const long first = pl.first, last = pl.last;
    const global Ti *src = iData + rowStart(pl, iInfo);
    /* LANES sums taken in turn, so that the walks vectorise and do not
       wait on one running sum. */
    const long whole = first + (last - first) / LANES * LANES;
    W s[LANES], se[LANES];
    for (int k = 0; k < LANES; k++) s[k] = se[k] = (W)(0);
    long j = first;
    for (; j + 4 * LANES <= whole; j += 4 * LANES)
        for (int k = 0; k < LANES; k++) {
            const global Ti *xs = src + j + k;
            ADD_FOUR_COMPENSATED(W, s[k], se[k], TOW(xs[0]), TOW(xs[LANES]), TOW(xs[2 * LANES]),
                                 TOW(xs[3 * LANES]));
        }
    for (; j < whole; j += LANES)
        for (int k = 0; k < LANES; k++) ADD_COMPENSATED(W, s[k], se[k], TOW(src[j + k]));
    for (; j < last; j++) ADD_COMPENSATED(W, s[0], se[0], TOW(src[j]));
    for (int k = 1; k < LANES; k++) {
        ADD_COMPENSATED(W, s[0], se[0], s[k]);
        se[0] += se[k];
    }
    const P count = (P)(last - first);
    const W m = COMPENSATED_RESULT(s[0], se[0]) / count;
    const W c = deviationSum(s[0], se[0], count, m) / count;
    P q[LANES], qe[LANES];
    for (int k = 0; k < LANES; k++) q[k] = qe[k] = 0;
    for (j = first; j + 4 * LANES <= whole; j += 4 * LANES)
        for (int k = 0; k < LANES; k++) {
            const global Ti *xs = src + j + k;
            ADD_COMPENSATED(P, q[k], qe[k],
                            FOUR_SQUARES(xs[0], xs[LANES], xs[2 * LANES], xs[3 * LANES]));
        }
    for (; j < whole; j += LANES)
        for (int k = 0; k < LANES; k++) {
            const W d = TOW(src[j + k]) - m;
            ADD_COMPENSATED(P, q[k], qe[k], SQ(d));
        }
    for (; j < last; j++) {
        const W d = TOW(src[j]) - m;
        ADD_COMPENSATED(P, q[0], qe[0], SQ(d));
    }
    for (int k = 1; k < LANES; k++) {
        ADD_COMPENSATED(P, q[0], qe[0], q[k]);
        qe[0] += qe[k];
    }
    const P sq = aboutExactMean(COMPENSATED_RESULT(q[0], qe[0]), c, count);
    mData[rowStart(pl, mInfo) + pl.b] = m;                              /* publishes */
    cData[rowStart(pl, mInfo) + pl.b] = c;                              /* publishes */
    qData[rowStart(pl, qInfo) + pl.b] = bands == 1 ? sq / divisor : sq; /* publishes */
    if (lastBlock(counts, pl.row, bands))
        oData[rowStart(pl, oInfo)] =
            mergeBlocks(mData + rowStart(pl, mInfo), cData + rowStart(pl, mInfo), 1,
                        qData + rowStart(pl, qInfo), 1, bands, iInfo.dims[0], band) /
            divisor;
}

#ifdef TILE
/* Adds four runs of width positions, step elements apart, from p to the
   sums m (their errors me), each position's four values in one step
   (ADD_FOUR_COMPENSATED), asking for the same lines of the next four runs
   (at next). */
void sumFourRuns(W *m, W *me, const global Ti *p, long step, const global Ti *next, int width) {
    for (int cb = 0; cb < width; cb += LINE_POSITIONS(Ti)) {
        for (int r = 0; r < 4; r++) LINE_AHEAD(next + r * step + cb);
        const int end = min(cb + LINE_POSITIONS(Ti), width);
        for (int c = cb; c < end; c++)
            ADD_FOUR_COMPENSATED(W, m[c], me[c], TOW(p[c]), TOW(p[step + c]), TOW(p[2 * step + c]),
                                 TOW(p[3 * step + c]));
    }
}

/* Adds the run of width positions from p to the sums m (their errors me),
   a line at a time, asking for the same line of the next run (at next) as
   it goes. */
void sumRun(W *m, W *me, const global Ti *p, const global Ti *next, int width) {
    for (int cb = 0; cb < width; cb += LINE_POSITIONS(Ti)) {
        LINE_AHEAD(next + cb);
        const int end = min(cb + LINE_POSITIONS(Ti), width);
        for (int c = cb; c < end; c++) ADD_COMPENSATED(W, m[c], me[c], TOW(p[c]));
    }
}

/* Adds the squared deviations about m of the four values p[0], p[step],
   p[2 step] and p[3 step] to the sum q (its error qe) in one step
   (FOUR_SQUARES). */
void addDeviations(P *q, P *qe, const global Ti *p, long step, W m) {
    ADD_COMPENSATED(P, *q, *qe, FOUR_SQUARES(p[0], p[step], p[2 * step], p[3 * step]));
}

/*
 * Along dim (1, 2 or 3): id stands for tile id % tiles of TILE consecutive
 * positions of dimension 0 (the last may be narrower), band (id / tiles) %
 * bands and position id / (tiles * bands) of the dimensions OA (fastest)
 * and OB (line_places.cl).
 */
kernel void var_tiles_kernel(global W *mData, KParam mInfo, global W *cData, global P *qData,
                             KParam qInfo, global P *oData, KParam oInfo, global int *counts,
                             const global Ti *iData, KParam iInfo, long tiles, long bands,
                             long items, long band, P divisor) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const TilePlace pl = tilePlace(id, tiles, bands, band, TILE, iInfo);
    const int width = pl.width;
    const long first = pl.first, last = pl.last;
    const long step = iInfo.strides[dim];
    const global Ti *src = iData + tileStart(pl, iInfo) + first * step;

    W m[TILE], me[TILE];
    P q[TILE], qe[TILE];
    for (int c = 0; c < TILE; c++) {
        m[c] = me[c] = (W)(0);
        q[c] = qe[c] = 0;
    }
    /* The first walk reads from memory: the next run is asked for while
       this one is summed (the last asks for itself again). */
    const global Ti *p = src;
    long j = first;
    if (width == TILE) {
        for (; j + 4 <= last; j += 4, p += 4 * step)
            sumFourRuns(m, me, p, step, p + (j + 8 <= last ? 4 * step : 0), TILE);
        for (; j < last; j++, p += step) sumRun(m, me, p, p + (j + 1 < last ? step : 0), TILE);
    } else {
        for (; j + 4 <= last; j += 4, p += 4 * step)
            sumFourRuns(m, me, p, step, p + (j + 8 <= last ? 4 * step : 0), width);
        for (; j < last; j++, p += step) sumRun(m, me, p, p + (j + 1 < last ? step : 0), width);
    }
    /* Each position's mean, and its correction in place of the error. */
    const P count = (P)(last - first);
    for (int c = 0; c < TILE; c++) {
        const W mean = COMPENSATED_RESULT(m[c], me[c]) / count;
        me[c] = deviationSum(m[c], me[c], count, mean) / count;
        m[c] = mean;
    }
    p = src;
    j = first;
    if (width == TILE) {
        for (; j + 4 <= last; j += 4, p += 4 * step)
            for (int c = 0; c < TILE; c++) addDeviations(q + c, qe + c, p + c, step, m[c]);
        for (; j < last; j++, p += step)
            for (int c = 0; c < TILE; c++) {
                const W d = TOW(p[c]) - m[c];
                ADD_COMPENSATED(P, q[c], qe[c], SQ(d));
            }
    } else {
        for (; j + 4 <= last; j += 4, p += 4 * step)
            for (int c = 0; c < width; c++) addDeviations(q + c, qe + c, p + c, step, m[c]);
        for (; j < last; j++, p += step)
            for (int c = 0; c < width; c++) {
                const W d = TOW(p[c]) - m[c];
                ADD_COMPENSATED(P, q[c], qe[c], SQ(d));
            }
    }
    for (int c = 0; c < width; c++)
        q[c] = aboutExactMean(COMPENSATED_RESULT(q[c], qe[c]), me[c], count);
    global W *mDst = mData + tileStart(pl, mInfo) + pl.b * mInfo.strides[dim];
    global W *cDst = cData + tileStart(pl, mInfo) + pl.b * mInfo.strides[dim];
    global P *qDst = qData + tileStart(pl, qInfo) + pl.b * qInfo.strides[dim];
    for (int c = 0; c < width; c++) {
        mDst[c] = m[c];                               /* publishes */
        cDst[c] = me[c];                              /* publishes */
        qDst[c] = bands == 1 ? q[c] / divisor : q[c]; /* publishes */
    }
    if (!lastBlock(counts, id % tiles + tiles * (id / (tiles * bands)), bands)) return;
    const global W *mLine = mData + tileStart(pl, mInfo);
    const global W *cLine = cData + tileStart(pl, mInfo);
    const global P *qLine = qData + tileStart(pl, qInfo);
    global P *oDst = oData + tileStart(pl, oInfo);
    for (int c = 0; c < width; c++)
        oDst[c] = mergeBlocks(mLine + c, cLine + c, mInfo.strides[dim], qLine + c,
                              qInfo.strides[dim], bands, iInfo.dims[dim], band) /
                  divisor;
}
#endif
