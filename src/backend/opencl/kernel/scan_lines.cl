/*
 * The inclusive scans of CPU devices: each work-item walks the positions
 * first to last - 1 of its lines (a band, or the whole line) one after the
 * other, carrying the running value, so the input and the output stream
 * through memory in order and no barrier or local memory is needed.
 *
 * phase 0  folds the band and writes its total at index b along the scanned
 *          dimension of tData;
 * phase 1  writes the running values of the band, starting from init;
 * phase 2  the same, starting from the scanned total of the bands before it
 *          (tData at b - 1) when b > 0.
 *
 * Both take a one-dimensional range whose ids from items on do nothing.
 * scan_rows_kernel scans along dimension 0: id stands for band id % bands
 * of row id / bands (dimension 1 fastest, then 2 and 3).
 * scan_tiles_kernel scans along dim (1, 2 or 3): id stands for tile id %
 * tiles of TILE consecutive positions of dimension 0 (the last may be
 * narrower), whose lines the work-item walks side by side, band (id /
 * tiles) % bands and position id / (tiles * bands) of the two other
 * dimensions OA (fastest) and OB. Build macros besides the operator's:
 * dim, OA, OB and TILE for the tiles.
 */
kernel void scan_rows_kernel(global To *oData, KParam oInfo, global To *tData, KParam tInfo,
                             const global Ti *iData, KParam iInfo, long tiles, long bands,
                             long items, long band, int phase) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const long b = id % bands;
    const long row = id / bands;
    const long i1 = row % iInfo.dims[1];
    const long i2 = (row / iInfo.dims[1]) % iInfo.dims[2];
    const long i3 = row / (iInfo.dims[1] * iInfo.dims[2]);
    const long first = b * band;
    const long last = min(first + band, iInfo.dims[0]);

    const global Ti *src = iData + iInfo.offset + i1 * iInfo.strides[1] + i2 * iInfo.strides[2] +
                           i3 * iInfo.strides[3];
    tData += tInfo.offset + i1 * tInfo.strides[1] + i2 * tInfo.strides[2] + i3 * tInfo.strides[3];

    const To init_val = init; /* a brace initialiser for complex types */
    To acc = init_val;
    if (phase == 0) {
        for (long j = first; j < last; j++) acc = binOp(acc, transform(src[j]));
        tData[b] = acc;
        return;
    }
    if (phase == 2 && b > 0) acc = tData[b - 1];
    global To *dst = oData + oInfo.offset + i1 * oInfo.strides[1] + i2 * oInfo.strides[2] +
                     i3 * oInfo.strides[3];
    for (long j = first; j < last; j++) {
        acc = binOp(acc, transform(src[j]));
        dst[j] = acc;
    }
}

#ifdef TILE
kernel void scan_tiles_kernel(global To *oData, KParam oInfo, global To *tData, KParam tInfo,
                              const global Ti *iData, KParam iInfo, long tiles, long bands,
                              long items, long band, int phase) {
    const long id = get_global_id(0);
    if (id >= items) return;
    const long tile = id % tiles;
    const long b = (id / tiles) % bands;
    const long other = id / (tiles * bands);
    const long oa = other % iInfo.dims[OA];
    const long ob = other / iInfo.dims[OA];

    const long i0 = tile * TILE;
    const int width = (int)min((long)TILE, iInfo.dims[0] - i0);
    const long first = b * band;
    const long last = min(first + band, iInfo.dims[dim]);
    const long iStep = iInfo.strides[dim];
    const long oStep = oInfo.strides[dim];

    const global Ti *src =
        iData + iInfo.offset + i0 + oa * iInfo.strides[OA] + ob * iInfo.strides[OB] + first * iStep;
    global To *totals = tData + tInfo.offset + i0 + oa * tInfo.strides[OA] + ob * tInfo.strides[OB];

    To acc[TILE];
    if (phase == 2 && b > 0) {
        const global To *carry = totals + (b - 1) * tInfo.strides[dim];
        for (int c = 0; c < width; c++) acc[c] = carry[c];
    } else {
        const To init_val = init;
        for (int c = 0; c < TILE; c++) acc[c] = init_val;
    }

    if (phase == 0) {
        if (width == TILE) {
            for (long j = first; j < last; j++, src += iStep)
                for (int c = 0; c < TILE; c++) acc[c] = binOp(acc[c], transform(src[c]));
        } else {
            for (long j = first; j < last; j++, src += iStep)
                for (int c = 0; c < width; c++) acc[c] = binOp(acc[c], transform(src[c]));
        }
        totals += b * tInfo.strides[dim];
        for (int c = 0; c < width; c++) totals[c] = acc[c];
        return;
    }

    global To *dst =
        oData + oInfo.offset + i0 + oa * oInfo.strides[OA] + ob * oInfo.strides[OB] + first * oStep;
    if (width == TILE) {
        for (long j = first; j < last; j++, src += iStep, dst += oStep)
            for (int c = 0; c < TILE; c++) {
                acc[c] = binOp(acc[c], transform(src[c]));
                dst[c] = acc[c];
            }
    } else {
        for (long j = first; j < last; j++, src += iStep, dst += oStep)
            for (int c = 0; c < width; c++) {
                acc[c] = binOp(acc[c], transform(src[c]));
                dst[c] = acc[c];
            }
    }
}
#endif
