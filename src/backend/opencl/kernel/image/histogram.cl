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

/* The bin of position p of the slice at base: p itself for a linear input,
   otherwise through the slice's row stride. */
int binAt(__global const inType *base, const KParam iInfo, int p, float minval, float step,
          int nbins) {
#ifdef IS_LINEAR
    const dim_t at = p;
#else
    const dim_t at = (p % iInfo.dims[0]) + (p / iInfo.dims[0]) * iInfo.strides[1];
#endif
#ifdef USE_DOUBLE
    return ql_hist_bin((base[at] - (double)minval) / (double)step, nbins);
#else
    return ql_hist_bin(((float)base[at] - minval) / step, nbins);
#endif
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

#ifdef CHUNK
/* The same counts for a CPU device, which runs a work-group as a loop over
   its work-items and local atomics as calls: work-groups of one work-item,
   each counting CHUNK positions of its slice into its own local counters
   with plain increments before adding them into the slice's column. */
__kernel void histogramChunks(__global outType *d_dst, KParam oInfo, __global const inType *d_src,
                              KParam iInfo, __local outType *localMem, int len, int nbins,
                              float minval, float maxval, int nChunks) {
    const int b2 = get_group_id(0) / nChunks;
    const int b3 = get_group_id(1);
    const int chunk = get_group_id(0) - b2 * nChunks;
    const int start = chunk * CHUNK;
    /* The last chunk of a slice of nearly 2^31 elements would end past
       INT_MAX: its end is len, found without adding. */
    const int end = len - start < CHUNK ? len : start + CHUNK;
    for (int i = 0; i < nbins; ++i) localMem[i] = 0;
    __global const inType *base =
        d_src + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    const float step = (maxval - minval) / (float)nbins;
    for (int p = start; p < end; ++p) {
        const int bin = binAt(base, iInfo, p, minval, step, nbins);
        ++localMem[bin];
    }
    __global outType *column = d_dst + oInfo.offset + b2 * oInfo.strides[2] + b3 * oInfo.strides[3];
    for (int i = 0; i < nbins; ++i)
        if (localMem[i]) atomic_add(column + i, localMem[i]);
}
#endif
