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
 * two levels of error, so that the join loses nothing a band's rounding
 * would) and the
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
 * To; MEAN (sums of a floating or complex To into Ti = To, with
 * statistics_means_line.cl in front) writes each line's mean, lineMean of
 * its sum and the line in the input, where the line's result is written.
 */
/*
 * The running values of both passes: addInto(s, e, f, v) adds v to the
 * value *s, and finish(s, e, f) gives the result. Sums of a floating or
 * complex To (COMPENSATED) keep the rounding error of each addition in *e
 * and, for double precision, the rounding errors of e's own additions in
 * *f (compensated_sum.cl); every other operator folds as binOp does, with *e
 * and *f unused.
 */
#ifdef COMPENSATED
#define PARTS 3
/* The compensated folds of four values at a time (addFour, foldFourRuns,
   foldFourLanes) add parts: a complex sum is two real sums side by side,
   its real and imaginary parts each added with the arithmetic of a real
   value, so the folds take a complex value as its two parts, the vectors
   the device's compiler forms take the parts of neighbouring values, and
   every part adds as the complex addition added it. P is the part type
   (the launcher's, To for a real To), PI the input type the folds read
   (Ti for a real To, P for a complex one, whose input is of its type),
   PE the type of a part's errors and PART_COUNT the parts of a value. */
#if CPLX
typedef P PI;
#define PART_COUNT 2
#define PART_IN(x) (x)
#else
typedef Ti PI;
#define PART_COUNT 1
#define PART_IN(x) transform(x)
#endif
#ifdef WIDE_ERRORS
/* Single-precision sums keep their rounding errors in double precision (E,
   TO_E converting to it, FROM_E back), where the errors of single values
   add without loss but for a rounding at double precision: the second
   level costs four conversions and additions for four values, where two
   levels of two-sums cost four two-sums more. *f stays unused. A
   partial's error goes out as two single values, its high and low part. */
typedef E_T E;
typedef double PE;
void addError(E *e, E *f, To x) { *e += TO_E(x); }
void addFourErrors(PE *e, PE *f, P a, P b, P c, P d) {
    *e += (convert_double(a) + convert_double(b)) + (convert_double(c) + convert_double(d));
}
To finish(To s, E e, E f) { return isfinite(s) ? FROM_E(TO_E(s) + e) : s; }
void joinErrors(E *e, E *f, E pe, E pf) { *e += pe; }
To highPart(E e, E f) { return FROM_E(e); }
To lowPart(E e, E f) { return FROM_E(e - TO_E(FROM_E(e))); }
void joinParts(E *e, E *f, To hi, To lo) { *e += TO_E(hi) + TO_E(lo); }
#else
/* The errors on two levels of two-sums (compensated_sum.cl). */
typedef To E;
typedef P PE;
void addError(E *e, E *f, To x) { ADD_ERROR2(To, *e, *f, x); }
void addFourErrors(PE *e, PE *f, P a, P b, P c, P d) {
    P p, pe, r, re, q, qe;
    TWO_SUM(P, a, b, p, pe);
    TWO_SUM(P, c, d, r, re);
    TWO_SUM(P, p, r, q, qe);
    P n, ne;
    TWO_SUM(P, *e, q, n, ne);
    *e = n;
    *f += (pe + re) + (qe + ne);
}
To finish(To s, E e, E f) {
    To r;
    COMPENSATED_RESULT2(To, s, e, f, r);
    return r;
}
void joinErrors(E *e, E *f, E pe, E pf) {
    ADD_ERROR2(To, *e, *f, pe);
    *f += pf;
}
To highPart(E e, E f) { return e; }
To lowPart(E e, E f) { return f; }
void joinParts(E *e, E *f, To hi, To lo) { joinErrors(e, f, hi, lo); }
#endif
/* The vectors of the compensated folds (foldFourRuns, foldFourLanes). The
   device's compiler sizes a loop's vectors by the widest type in it: the
   double-precision errors of single-precision sums (WIDE_ERRORS) made it
   take four floats at a time in 128-bit registers where the loop without
   them took eight, and the sums along dimensions 0 and 1 of 4096 x 4096
   floats took about a quarter longer than with single-precision errors.
   FOLD_VECTORS(n) asks for n values at a time (a tile's cache line, 16
   floats or 8 doubles; a row's 16 lanes), and FOLD_REGISTERS lets the
   function keep them in 512-bit registers where the device has them: 16
   errors then take two conversions and two additions in double precision,
   where they took four of each. Each position adds as before, so the
   results are the same. Complex values, whose two-part vector types the
   loop vectoriser does not take, are folded as their parts (P), to which
   the hints apply as to real values.
   PoCL vectorises when it forms the work-group function, after a first
   pass over the program that reports the hint as not applied: that report
   is silenced. Compilers without clang's loop hints get neither. */
#if defined(__clang__)
#define FOLD_PRAGMA(text) _Pragma(#text)
#define FOLD_VECTORS(n) FOLD_PRAGMA(clang loop vectorize_width(n))
#pragma clang diagnostic ignored "-Wpass-failed"
#else
#define FOLD_VECTORS(n)
#endif
#if defined(__has_attribute)
#if __has_attribute(min_vector_width)
#define FOLD_REGISTERS __attribute__((min_vector_width(512)))
#endif
#endif
#ifndef FOLD_REGISTERS
#define FOLD_REGISTERS
#endif

/* v added to the running value *s, its exact rounding error to the
   running errors *e and *f. */
void addInto(To *s, E *e, E *f, To v) {
    To t, x;
    TWO_SUM(To, *s, v, t, x);
    *s = t;
    addError(e, f, x);
}

/* Four values of a part added in one step, pairwise and then into the
   running value, each addition's rounding error kept on both levels
   (addFourErrors): the running value and its errors are read and written
   once for the four. */
void addFour(P *s, PE *e, PE *f, P a, P b, P c, P d) {
    P ab, cd, g, t, abe, cde, ge, te;
    TWO_SUM(P, a, b, ab, abe);
    TWO_SUM(P, c, d, cd, cde);
    TWO_SUM(P, ab, cd, g, ge);
    TWO_SUM(P, *s, g, t, te);
    *s = t;
    addFourErrors(e, f, abe, cde, ge, te);
}
/* A part of a partial's error for its join: none once the sum is infinite
   or NaN (the sum is then the result). */
To partialError(To s, To e) { return isfinite(s) ? e : (To)(0); }
#else
#define PARTS 1
typedef To E;
void addInto(To *s, E *e, E *f, To v) { *s = binOp(v, *s); }

To finish(To s, E e, E f) { return s; }
#endif

/* The result of the line of n input elements step apart from x whose
   fold gives s: s, or with MEAN the line's mean (lineMean). */
To lineResult(To s, const global Ti *x, long n, long step) {
#ifdef MEAN
    return lineMean(s, x, n, step);
#else
    return s;
#endif
}

#ifdef TILE
/* Folds the run of width positions from src into the running values acc
   and their errors err and err2 (addInto), a line at a time, asking for
   the same line of the next run (at next) as it goes. */
void foldRun(To *acc, E *err, E *err2, const global Ti *src, const global Ti *next, int width) {
    for (int cb = 0; cb < width; cb += LINE_POSITIONS(Ti)) {
        LINE_AHEAD(next + cb);
        const int end = min(cb + LINE_POSITIONS(Ti), width);
        for (int c = cb; c < end; c++) addInto(acc + c, err + c, err2 + c, transform(src[c]));
    }
}

#ifdef COMPENSATED
/* Folds four runs of width parts, step parts apart, from src into acc,
   err and err2, each part's four values in one step (addFour), asking for
   the same lines of the next four runs (at next) as it goes: whole lines
   first, each in vector steps (FOLD_VECTORS), then what is left of the
   last. */
FOLD_REGISTERS void foldFourRunParts(P *restrict acc, PE *restrict err, PE *restrict err2,
                                     const global PI *restrict src, long step,
                                     const global PI *next, int width) {
    int cb = 0;
    for (; cb + LINE_POSITIONS(PI) <= width; cb += LINE_POSITIONS(PI)) {
        for (int r = 0; r < 4; r++) LINE_AHEAD(next + r * step + cb);
        FOLD_VECTORS(LINE_POSITIONS(P))
        for (int c = cb; c < cb + LINE_POSITIONS(PI); c++)
            addFour(acc + c, err + c, err2 + c, PART_IN(src[c]), PART_IN(src[step + c]),
                    PART_IN(src[2 * step + c]), PART_IN(src[3 * step + c]));
    }
    if (cb == width) return;
    for (int r = 0; r < 4; r++) LINE_AHEAD(next + r * step + cb);
    for (int c = cb; c < width; c++)
        addFour(acc + c, err + c, err2 + c, PART_IN(src[c]), PART_IN(src[step + c]),
                PART_IN(src[2 * step + c]), PART_IN(src[3 * step + c]));
}

/* Folds four runs of width positions, step elements apart, from src into
   acc, err and err2 (foldFourRunParts, on their parts), asking for the
   next four runs at next. */
void foldFourRuns(To *acc, E *err, E *err2, const global Ti *src, long step, const global Ti *next,
                  int width) {
    foldFourRunParts((P *)acc, (PE *)err, (PE *)err2, (const global PI *)src, PART_COUNT * step,
                     (const global PI *)next, PART_COUNT * width);
}
#endif

/* The start of a tile's running values, and its results from them. */
void startTile(To *acc, E *err, E *err2) {
    for (int c = 0; c < TILE; c++) {
        acc[c] = init;
        err[c] = (E)(0);
        err2[c] = (E)(0);
    }
}

void finishTile(To *acc, const E *err, const E *err2, int width) {
    for (int c = 0; c < width; c++) acc[c] = finish(acc[c], err[c], err2[c]);
}

/* Writes a finished tile's results at dst (lineResult: the tile's lines
   start at line in the input, their n positions step apart). */
void writeTile(global To *dst, const To *acc, const global Ti *line, long n, long step, int width) {
    for (int c = 0; c < width; c++) dst[c] = lineResult(acc[c], line + c, n, step);
}

/* Folds n partial tiles of `width` positions, `step` elements apart, in
   order from the start value into acc (err and err2 the running values'
   errors; a compensated partial's two errors, estep and 2 estep elements
   after its value, join them). The partials are taken as they are: only
   input elements that are NaN get the substitute. */
void foldPartials(To *acc, E *err, E *err2, const global To *part, long n, long step, long estep,
                  int width) {
    startTile(acc, err, err2);
    for (long j = 0; j < n; j++, part += step) {
        for (int c = 0; c < width; c++) addInto(acc + c, err + c, err2 + c, part[c]); /* joins */
#ifdef COMPENSATED
        for (int c = 0; c < width; c++)
            joinParts(err + c, err2 + c, part[estep + c], part[2 * estep + c]); /* joins */
#endif
    }
}

/* Publishes a band's partial at dst: its running values and, for a
   compensated sum, their two errors pstep and 2 pstep elements after. */
void publishPartial(global To *dst, const To *acc, const E *err, const E *err2, long pstep,
                    int width) {
    for (int c = 0; c < width; c++) dst[c] = acc[c]; /* publishes */
#ifdef COMPENSATED
    for (int c = 0; c < width; c++)
        dst[pstep + c] = partialError(acc[c], highPart(err[c], err2[c])); /* publishes */
    for (int c = 0; c < width; c++)
        dst[2 * pstep + c] = partialError(acc[c], lowPart(err[c], err2[c])); /* publishes */
#endif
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
    const global Ti *line = iData + tileStart(p, iInfo);
    const global Ti *src = line + first * step;

    To acc[TILE];
    E err[TILE];
#if defined(COMPENSATED) && !defined(WIDE_ERRORS)
    E err2[TILE];
#else
    E *err2 = err; /* no second error of its own: unused */
#endif
    startTile(acc, err, err2);

    /* The next run is asked for while this one is folded; the last run of
       the band asks for itself again. Compensated sums take four runs at a
       time while four are left. */
    long j = first;
#ifdef COMPENSATED
    if (width == TILE && !change_nan) {
        for (; j + 4 <= last; j += 4, src += 4 * step)
            foldFourRuns(acc, err, err2, src, step, src + (j + 8 <= last ? 4 * step : 0), TILE);
    } else if (!change_nan) {
        for (; j + 4 <= last; j += 4, src += 4 * step)
            foldFourRuns(acc, err, err2, src, step, src + (j + 8 <= last ? 4 * step : 0), width);
    }
#endif
    if (width == TILE && !change_nan) {
        for (; j < last; j++, src += step)
            foldRun(acc, err, err2, src, src + (j + 1 < last ? step : 0), TILE);
    } else if (!change_nan) {
        for (; j < last; j++, src += step)
            foldRun(acc, err, err2, src, src + (j + 1 < last ? step : 0), width);
    } else {
        for (; j < last; j++, src += step)
            for (int c = 0; c < width; c++)
                addInto(acc + c, err + c, err2 + c, replaceNaN(transform(src[c]), nanval));
    }
    const long pstep = oInfo.strides[dim];
    if (bands == 1) {
        finishTile(acc, err, err2, width);
        writeTile(oData + tileStart(p, oInfo), acc, line, iInfo.dims[dim], step, width);
        return;
    }
    publishPartial(oData + tileStart(p, oInfo) + PARTS * p.b * pstep, acc, err, err2, pstep, width);

    const long groups = (bands + group - 1) / group;
    global int *count = counts + (id % tiles + tiles * (id / (tiles * bands))) * (groups + 1);
    const long g = p.b / group;
    const long from = g * group, members = min(group, bands - from);
    if (!lastToCount(count + g, members)) return;
    global To *part = oData + tileStart(p, oInfo);
    foldPartials(acc, err, err2, part + PARTS * from * pstep, members, PARTS * pstep, pstep, width);
    if (groups > 1) {
        global To *gdst = part + PARTS * from * pstep;
        for (int c = 0; c < width; c++) gdst[c] = acc[c]; /* joins, publishes */
#ifdef COMPENSATED
        for (int c = 0; c < width; c++)
            gdst[pstep + c] =
                partialError(acc[c], highPart(err[c], err2[c])); /* joins, publishes */
        for (int c = 0; c < width; c++)
            gdst[2 * pstep + c] =
                partialError(acc[c], lowPart(err[c], err2[c])); /* joins, publishes */
#endif
        if (!lastToCount(count + groups, groups)) return;
        foldPartials(acc, err, err2, part, groups, PARTS * group * pstep, pstep, width);
    }
    finishTile(acc, err, err2, width);
    writeTile(fData + tileStart(p, fInfo), acc, line, iInfo.dims[dim], step, width);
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
#ifdef COMPENSATED
/* The lanes' parts: a complex lane is two, its real part at an even
   place and its imaginary part after it, as they lie in the input. */
#define PART_LANES (PART_COUNT * LANES)
/* Folds n steps of 4 LANES consecutive values from src into the lanes'
   running values acc, err and err2, each lane part's four values in one
   step (addFour), all the lanes' parts as one vector step (FOLD_VECTORS;
   in double precision too: the sum along dimension 0 of 4096 x 4096
   doubles took about a fifth longer in steps of a cache line). */
FOLD_REGISTERS void foldFourLaneParts(P *restrict acc, PE *restrict err, PE *restrict err2,
                                      const global PI *restrict src, long n) {
    for (long i = 0; i < n; i++, src += 4 * PART_LANES) {
        FOLD_VECTORS(PART_LANES)
        for (int k = 0; k < PART_LANES; k++) {
            const global PI *q = src + k;
            addFour(acc + k, err + k, err2 + k, PART_IN(q[0]), PART_IN(q[PART_LANES]),
                    PART_IN(q[2 * PART_LANES]), PART_IN(q[3 * PART_LANES]));
        }
    }
}

/* Folds n steps of 4 LANES values from src into the lanes' running values
   (foldFourLaneParts, on their parts). */
void foldFourLanes(To *acc, E *err, E *err2, const global Ti *src, long n) {
    foldFourLaneParts((P *)acc, (PE *)err, (PE *)err2, (const global PI *)src, n);
}
#endif

kernel void reduce_rows_kernel(global To *oData, KParam oInfo, const global Ti *iData, KParam iInfo,
                               long bands, long items, long band, int change_nan, To nanval) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace p = rowPlace(id, bands, band, iInfo);
    const long first = p.first, last = p.last;
    const global Ti *src = iData + rowStart(p, iInfo);

    To acc[LANES];
    E err[LANES], err2[LANES];
    for (int k = 0; k < LANES; k++) {
        acc[k] = init;
        err[k] = (E)(0);
        err2[k] = (E)(0);
    }
    const long whole = first + (last - first) / LANES * LANES;
    long j = first;
    if (!change_nan) {
#ifdef COMPENSATED
        /* Four values of each lane in one step (foldFourLanes). */
        const long steps = (last - first) / (4 * LANES);
        foldFourLanes(acc, err, err2, src + first, steps);
        j += steps * 4 * LANES;
#endif
        for (; j < whole; j += LANES)
            for (int k = 0; k < LANES; k++)
                addInto(acc + k, err + k, err2 + k, transform(src[j + k]));
        for (; j < last; j++) addInto(acc, err, err2, transform(src[j]));
    } else {
        for (; j < whole; j += LANES)
            for (int k = 0; k < LANES; k++)
                addInto(acc + k, err + k, err2 + k, replaceNaN(transform(src[j + k]), nanval));
        for (; j < last; j++) addInto(acc, err, err2, replaceNaN(transform(src[j]), nanval));
    }
    for (int k = 1; k < LANES; k++) {
        addInto(acc, err, err2, acc[k]);
#ifdef COMPENSATED
        joinErrors(err, err2, err[k], err2[k]);
#endif
    }
    if (bands == 1) {
        oData[rowStart(p, oInfo)] =
            lineResult(finish(acc[0], err[0], err2[0]), src, iInfo.dims[0], 1);
        return;
    }
    /* A band's partial: PARTS positions (a compensated sum's two errors
       after its value), which the pass over the partials adds as values. */
    global To *dst = oData + rowStart(p, oInfo) + PARTS * p.b;
    dst[0] = acc[0];
#ifdef COMPENSATED
    dst[1] = partialError(acc[0], highPart(err[0], err2[0]));
    dst[2] = partialError(acc[0], lowPart(err[0], err2[0]));
#endif
}
