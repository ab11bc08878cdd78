/*
 * One reduction pass along dimension dim (1, 2 or 3) for CPU devices. Each
 * work-item owns a tile of TILE consecutive positions of dimension 0 (the
 * last tile of a row may be narrower) at one position of the two other
 * dimensions, and folds the positions band * b to band * (b + 1) - 1 of the
 * reduced dimension into one accumulator per position: every step reads one
 * run of consecutive elements, so a work-item streams whole cache lines and
 * the fold vectorises along its tile. It writes its tile at index b along
 * dim of the output. No local memory, no barriers.
 *
 * Work-item id of a one-dimensional range stands for tile id % tiles, band
 * (id / tiles) % bands and position id / (tiles * bands) of the two other
 * dimensions (OA fastest, then OB); ids from items on do nothing. Build
 * macros besides the operator's: dim, OA and OB (the other two
 * dimensions), TILE.
 */
#ifdef TILE
kernel void reduce_tile_kernel(global To *oData, KParam oInfo, const global Ti *iData, KParam iInfo,
                               long tiles, long bands, long items, long band, int change_nan,
                               To nanval) {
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
    const long step = iInfo.strides[dim];

    const global Ti *src =
        iData + iInfo.offset + i0 + oa * iInfo.strides[OA] + ob * iInfo.strides[OB] + first * step;

    To acc[TILE];
    for (int c = 0; c < TILE; c++) acc[c] = init;

    if (width == TILE && !change_nan) {
        for (long j = first; j < last; j++, src += step)
            for (int c = 0; c < TILE; c++) acc[c] = binOp(transform(src[c]), acc[c]);
    } else if (!change_nan) {
        for (long j = first; j < last; j++, src += step)
            for (int c = 0; c < width; c++) acc[c] = binOp(transform(src[c]), acc[c]);
    } else {
        for (long j = first; j < last; j++, src += step)
            for (int c = 0; c < width; c++)
                acc[c] = binOp(replaceNaN(transform(src[c]), nanval), acc[c]);
    }

    global To *dst = oData + oInfo.offset + i0 + b * oInfo.strides[dim] + oa * oInfo.strides[OA] +
                     ob * oInfo.strides[OB];
    for (int c = 0; c < width; c++) dst[c] = acc[c];
}
#endif

/*
 * One reduction pass along dimension 0 for CPU devices: work-item id folds
 * band id % bands (positions band * b to band * (b + 1) - 1) of row
 * id / bands (dimension 1 fastest, then 2 and 3) and writes the value at
 * position b of its output row. It reads its positions in order into
 * LANES accumulators taken in turn, so that the fold vectorises and does
 * not wait on one accumulator, and joins them at the end.
 */
#define LANES 16
kernel void reduce_rows_kernel(global To *oData, KParam oInfo, const global Ti *iData, KParam iInfo,
                               long bands, long items, long band, int change_nan, To nanval) {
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

    To acc[LANES];
    for (int k = 0; k < LANES; k++) acc[k] = init;
    const long whole = first + (last - first) / LANES * LANES;
    long j = first;
    if (!change_nan) {
        for (; j < whole; j += LANES)
            for (int k = 0; k < LANES; k++) acc[k] = binOp(transform(src[j + k]), acc[k]);
        for (; j < last; j++) acc[0] = binOp(transform(src[j]), acc[0]);
    } else {
        for (; j < whole; j += LANES)
            for (int k = 0; k < LANES; k++)
                acc[k] = binOp(replaceNaN(transform(src[j + k]), nanval), acc[k]);
        for (; j < last; j++) acc[0] = binOp(replaceNaN(transform(src[j]), nanval), acc[0]);
    }
    for (int k = 1; k < LANES; k++) acc[0] = binOp(acc[k], acc[0]);
    oData[oInfo.offset + b + i1 * oInfo.strides[1] + i2 * oInfo.strides[2] +
          i3 * oInfo.strides[3]] = acc[0];
}
