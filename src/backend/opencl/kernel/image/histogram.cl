/*
 * Every work-group counts THRD_LOAD x 256 positions of one slice (slice
 * get_group_id(0) / nBBS along dimension 2, get_group_id(1) along 3) into
 * local counters, then adds every counter into the slice's column of d_dst.
 * The bin of a value is the rule of image_rules.h, embedded in front of this
 * source; double input bins in double, every other type in float.
 */
#define TO_INT(x) convert_int_sat_rtz(x)
#ifdef USE_DOUBLE
QL_DEFINE_BIN_RULE(double, , TO_INT)
#else
QL_DEFINE_BIN_RULE(float, , TO_INT)
#endif

/* The bin of value v of a slice. */
int binOf(inType v, float minval, float step, int nbins) {
#ifdef USE_DOUBLE
    return ql_hist_bin((v - (double)minval) / (double)step, nbins);
#else
    return ql_hist_bin(((float)v - minval) / step, nbins);
#endif
}

/* The bin of position p of the slice at base: p itself for a linear input,
   otherwise through the slice's row stride. */
int binAt(__global const inType *base, const KParam iInfo, int p, float minval, float step,
          int nbins) {
#ifdef IS_LINEAR
    const dim_t at = p;
#else
    const dim_t at = (p % iInfo.dims[0]) + (p / iInfo.dims[0]) * iInfo.strides[1];
#endif
    return binOf(base[at], minval, step, nbins);
}

__kernel void histogram(__global outType *d_dst, KParam oInfo, __global const inType *d_src,
                        KParam iInfo, __local outType *localMem, int len, int nbins, float minval,
                        float maxval, int nBBS) {
    const int b2 = get_group_id(0) / nBBS;
    const int b3 = get_group_id(1);
    const int stretch = get_group_id(0) - b2 * nBBS;
    const int lid = get_local_id(0);
    const int size = get_local_size(0);
    const int start = stretch * THRD_LOAD * size + lid;
    /* Compared before added: start + THRD_LOAD * size passes INT_MAX for the
       work-items past a slice of nearly 2^31 elements. */
    const int end = len - start < THRD_LOAD * size ? len : start + THRD_LOAD * size;
    for (int i = lid; i < nbins; i += size) localMem[i] = 0;
    barrier(CLK_LOCAL_MEM_FENCE);
    if (start < end) {
        __global const inType *base =
            d_src + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
        const float step = (maxval - minval) / (float)nbins;
        for (int p = start; p < end; p += size) {
            const int bin = binAt(base, iInfo, p, minval, step, nbins);
            atomic_inc(localMem + bin);
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    __global outType *column = d_dst + oInfo.offset + b2 * oInfo.strides[2] + b3 * oInfo.strides[3];
    for (int i = lid; i < nbins; i += size) atomic_add(column + i, localMem[i]);
}

#ifdef TABLES
/* The same counts for a CPU device, which runs a work-group as a loop over
   its work-items and local atomics as calls: work-groups of one work-item,
   each counting chunkLen positions of its slice with plain increments
   before adding them into the slice's column. One counter per bin would
   make neighbouring pixels of one bin wait on each other's increment, so
   the counters are TABLES interleaved tables (bin b of table k at
   b * TABLES + k), consecutive positions counting in consecutive tables,
   summed at the end. Byte input looks its bins up in a table of the 256
   values' bins, found by the same rule, and a linear one is read 16 bytes
   at a time; linear single-precision input finds eight bins at a time in
   vector lanes (FLOAT_INPUT). SLOT(v) is the first counter of v's bin. With LAST_WRITES the
   chunks add into totals, counters of the queue that are zero when the
   launch starts (bin i of the slice at b2 + d2 b3 at its nbins-th place,
   and the slice's count of finished chunks after all the bins), and the
   last chunk of a slice to finish writes its column and sets the totals
   back to zero, so that the column needs no zeros written first. */
#ifdef BYTE_INPUT
#define SLOT(v) slots[as_uchar(v)]

/* Counts four consecutive bytes in consecutive tables. */
void tally4(__local outType *counters, const int *slots, const uchar4 v, const int table) {
    ++counters[slots[v.x] + table];
    ++counters[slots[v.y] + (table + 1) % TABLES];
    ++counters[slots[v.z] + (table + 2) % TABLES];
    ++counters[slots[v.w] + (table + 3) % TABLES];
}
#else
#define SLOT(v) (binOf(v, minval, step, nbins) * TABLES)
#endif

#if defined(FLOAT_INPUT) && defined(IS_LINEAR)
/* Counts eight consecutive single-precision values from base + p: their
   bins found lane by lane as binOf finds each (the same subtraction,
   division and conversion), then counted in consecutive tables. */
void tally8(__local outType *counters, __global const float *base, const int p, const float minval,
            const float step, const int nbins) {
    const float8 v = vload8(0, base + p);
    int8 bin = convert_int8_sat_rtz((v - minval) / step);
    bin = select(bin, (int8)(0), bin < 0);
    bin = select(bin, (int8)(nbins - 1), bin >= nbins);
    const int8 slot = bin * TABLES;
    ++counters[slot.s0];
    ++counters[slot.s1 + 1 % TABLES];
    ++counters[slot.s2 + 2 % TABLES];
    ++counters[slot.s3 + 3 % TABLES];
    ++counters[slot.s4 + 4 % TABLES];
    ++counters[slot.s5 + 5 % TABLES];
    ++counters[slot.s6 + 6 % TABLES];
    ++counters[slot.s7 + 7 % TABLES];
}
#endif

__kernel void histogramChunks(__global outType *d_dst, KParam oInfo, __global const inType *d_src,
                              KParam iInfo, __local outType *counters, int len, int nbins,
                              float minval, float maxval, int nChunks, int chunkLen
#ifdef LAST_WRITES
                              ,
                              __global outType *totals
#endif
) {
    const int b2 = get_group_id(0) / nChunks;
    const int b3 = get_group_id(1);
    const int chunk = get_group_id(0) - b2 * nChunks;
    const int start = chunk * chunkLen;
    /* The last chunk of a slice of nearly 2^31 elements would end past
       INT_MAX: its end is len, found without adding. */
    const int end = len - start < chunkLen ? len : start + chunkLen;
    for (int i = 0; i < nbins * TABLES; ++i) counters[i] = 0;
    __global const inType *base =
        d_src + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    const float step = (maxval - minval) / (float)nbins;
#ifdef BYTE_INPUT
    int slots[256];
    for (int i = 0; i < 256; ++i)
        slots[i] = binOf(AS_INPUT((uchar)i), minval, step, nbins) * TABLES;
#endif
#ifdef IS_LINEAR
    int p = start;
#ifdef BYTE_INPUT
    for (; end - p >= 16; p += 16) {
        const uchar16 v = vload16(0, (__global const uchar *)(base + p));
        tally4(counters, slots, v.s0123, 0);
        tally4(counters, slots, v.s4567, 4 % TABLES);
        tally4(counters, slots, v.s89ab, 8 % TABLES);
        tally4(counters, slots, v.scdef, 12 % TABLES);
    }
#endif
#ifdef FLOAT_INPUT
    for (; end - p >= 8; p += 8) tally8(counters, base, p, minval, step, nbins);
#endif
    for (; p < end; ++p) ++counters[SLOT(base[p]) + p % TABLES];
#else
    /* Row by row through the row stride, without a division per position. */
    const dim_t d0 = iInfo.dims[0];
    dim_t col = start % d0, row = (start / d0) * iInfo.strides[1];
    for (int p = start; p < end; ++p) {
        ++counters[SLOT(base[row + col]) + p % TABLES];
        if (++col == d0) {
            col = 0;
            row += iInfo.strides[1];
        }
    }
#endif
    __global outType *column = d_dst + oInfo.offset + b2 * oInfo.strides[2] + b3 * oInfo.strides[3];
#ifdef LAST_WRITES
    const int d2 = get_num_groups(0) / nChunks;
    const int slice = b2 + d2 * b3;
    __global outType *total = totals + (long)slice * nbins;
    __global outType *done = totals + (long)d2 * get_num_groups(1) * nbins + slice;
    for (int i = 0; i < nbins; ++i) {
        outType sum = 0;
        for (int k = 0; k < TABLES; ++k) sum += counters[i * TABLES + k];
        if (sum) atomic_add(total + i, sum);
    }
    /* The chunk's additions are made visible before it counts itself in, and
       the last one reads them after. */
    mem_fence(CLK_GLOBAL_MEM_FENCE);
    if (atomic_inc(done) != (outType)(nChunks - 1)) return;
    atomic_xchg(done, 0u);
    mem_fence(CLK_GLOBAL_MEM_FENCE);
    for (int i = 0; i < nbins; ++i) column[i] = atomic_xchg(total + i, 0u);
#else
    for (int i = 0; i < nbins; ++i) {
        outType sum = 0;
        for (int k = 0; k < TABLES; ++k) sum += counters[i * TABLES + k];
        if (sum) atomic_add(column + i, sum);
    }
#endif
}
#endif
