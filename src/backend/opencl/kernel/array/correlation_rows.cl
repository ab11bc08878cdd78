/*
 * The four sums of the correlation coefficient in one pass of the CPU forms
 * over the columns x and y (n x 1, of To): sum dx^2, sum dy^2, sum dx dy and
 * sum e^2 for e = dy - dx b, of the deviations dx and dy taken as
 * correlation_sums.cl takes them, into o0 to o3. Built after reduce_tile.cl, with its
 * options for a compensated sum of To, whose pieces it takes: each sum is
 * the one reduce_rows_kernel makes of the column of its products, as the
 * evaluation of the product's expression gives them (each work-item one
 * band of the column, its LANES lanes folding four values a step, then one
 * at a time, the lanes joined in order, and the result, or with several
 * bands the band's PARTS partial positions, written at the same place).
 * The values are taken one operation a statement and never contracted, as
 * the evaluated expression stores each product before the sum adds it.
 */
#pragma OPENCL FP_CONTRACT OFF

#define SUMS 4

/* The deviations' pieces (correlation_sums.cl names them alike). */
typedef struct {
    To fx, x0, mx, fy, y0, my, b;
} Pieces;

/* The four values at position j of the columns. */
void correlationValues(const global To *x, const global To *y, long j, Pieces c, To *v) {
    const To xf = x[j] * c.fx;
    const To yf = y[j] * c.fy;
    const To xd = xf - c.x0;
    const To yd = yf - c.y0;
    const To dx = xd - c.mx;
    const To dy = yd - c.my;
    const To xb = dx * c.b;
    const To e = dy - xb;
    v[0] = dx * dx;
    v[1] = dy * dy;
    v[2] = dx * dy;
    v[3] = e * e;
}

#define PIECE(name) name##Data[name##Info.offset]

kernel void correlation_rows_kernel(global To *o0, global To *o1, global To *o2, global To *o3,
                                    KParam oInfo, const global To *xData, KParam xInfo,
                                    const global To *yData, KParam yInfo, const global To *fxData,
                                    KParam fxInfo, const global To *x0Data, KParam x0Info,
                                    const global To *mxData, KParam mxInfo, const global To *fyData,
                                    KParam fyInfo, const global To *y0Data, KParam y0Info,
                                    const global To *myData, KParam myInfo, const global To *bData,
                                    KParam bInfo, long bands, long items, long band) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const RowPlace p = rowPlace(id, bands, band, xInfo);
    const long first = p.first, last = p.last;
    const global To *xs = xData + rowStart(p, xInfo);
    const global To *ys = yData + rowStart(p, yInfo);
    const Pieces c = {PIECE(fx), PIECE(x0), PIECE(mx), PIECE(fy), PIECE(y0), PIECE(my), PIECE(b)};

    To acc[SUMS][LANES];
    E err[SUMS][LANES], err2[SUMS][LANES];
    for (int s = 0; s < SUMS; s++)
        for (int k = 0; k < LANES; k++) {
            acc[s][k] = init;
            err[s][k] = (E)(0);
            err2[s][k] = (E)(0);
        }
    const long whole = first + (last - first) / LANES * LANES;
    long j = first;
    /* Four values of each lane in one step (foldFourLanes). */
    const long steps = (last - first) / (4 * LANES);
    for (long i = 0; i < steps; i++, j += 4 * LANES)
        for (int k = 0; k < LANES; k++) {
            To v[4][SUMS];
            for (int q = 0; q < 4; q++) correlationValues(xs, ys, j + k + q * LANES, c, v[q]);
            for (int s = 0; s < SUMS; s++)
                addFour((P *)&acc[s][k], (PE *)&err[s][k], (PE *)&err2[s][k], v[0][s], v[1][s],
                        v[2][s], v[3][s]);
        }
    for (; j < whole; j += LANES)
        for (int k = 0; k < LANES; k++) {
            To v[SUMS];
            correlationValues(xs, ys, j + k, c, v);
            for (int s = 0; s < SUMS; s++) addInto(&acc[s][k], &err[s][k], &err2[s][k], v[s]);
        }
    for (; j < last; j++) {
        To v[SUMS];
        correlationValues(xs, ys, j, c, v);
        for (int s = 0; s < SUMS; s++) addInto(&acc[s][0], &err[s][0], &err2[s][0], v[s]);
    }
    for (int s = 0; s < SUMS; s++)
        for (int k = 1; k < LANES; k++) {
            addInto(&acc[s][0], &err[s][0], &err2[s][0], acc[s][k]);
            joinErrors(&err[s][0], &err2[s][0], err[s][k], err2[s][k]);
        }
    global To *out[SUMS] = {o0, o1, o2, o3};
    if (bands == 1) {
        for (int s = 0; s < SUMS; s++)
            out[s][rowStart(p, oInfo)] = finish(acc[s][0], err[s][0], err2[s][0]);
        return;
    }
    /* A band's partial: PARTS positions (the two errors after the value),
       which the pass over the partials adds as values. */
    for (int s = 0; s < SUMS; s++) {
        global To *dst = out[s] + rowStart(p, oInfo) + PARTS * p.b;
        dst[0] = acc[s][0];
        dst[1] = partialError(acc[s][0], highPart(err[s][0], err2[s][0]));
        dst[2] = partialError(acc[s][0], lowPart(err[s][0], err2[s][0]));
    }
}
