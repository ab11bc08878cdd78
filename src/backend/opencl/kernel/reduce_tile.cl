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
