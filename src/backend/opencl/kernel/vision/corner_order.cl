/*
 * The order of a detector's corners by one work-item, for CPU devices: the
 * rank keys of vision/orb_rules.h (embedded in front of this source), sorted
 * by a least-significant-digit radix sort. The oriented binary feature
 * detector's rank_sorted launches it on lists of its own; FAST's CPU form
 * runs it in the last tile of its search, on the lists the tiles published.
 */

/* The digits of the radix sort: eight bits, eight passes over the 64-bit
   keys. */
#define RADIX_BITS 8
#define RADIX_BUCKETS (1 << RADIX_BITS)
#define RADIX_PASSES (64 / RADIX_BITS)

/* The first n of the found corners (response, x along dimension 1 and y
   along dimension 0 of a level of d0 rows) in their order, into score,
   xOut and yOut: the keys sorted with each corner's index between the two
   halves of keys and order (2 * found elements each). The keys are unique,
   so the sorted order is the order the ranking by counting gives. The digit
   histograms of every pass come from one walk over the keys; a pass whose
   digit is the same for every key (the high bits of the positions, say)
   moves nothing and is skipped. The reads of the corners are marked as the
   joins of FAST's tiles, which publish them. */
void order_corners(__global float *score, __global float *xOut, __global float *yOut,
                   __global const float *response, __global const float *xIn,
                   __global const float *yIn, uint found, uint n, uint d0, __global ulong *keys,
                   __global uint *order) {
    uint counts[RADIX_PASSES][RADIX_BUCKETS];
    for (int d = 0; d < RADIX_PASSES; ++d)
        for (int b = 0; b < RADIX_BUCKETS; ++b) counts[d][b] = 0u;
    __global ulong *from_key = keys, *to_key = keys + found;
    __global uint *from_index = order, *to_index = order + found;
    for (uint f = 0; f < found; ++f) {
        const uint p = ql_orb_position(xIn[f], yIn[f], d0); /* joins */
        const ulong k = ql_orb_rank_key(response[f], p);    /* joins */
        from_key[f] = k;
        from_index[f] = f;
        for (int d = 0; d < RADIX_PASSES; ++d)
            ++counts[d][(uint)(k >> (d * RADIX_BITS)) & (RADIX_BUCKETS - 1)];
    }
    for (int d = 0; d < RADIX_PASSES; ++d) {
        const uint first = (uint)(from_key[0] >> (d * RADIX_BITS)) & (RADIX_BUCKETS - 1);
        if (counts[d][first] == found) continue;
        uint start = 0;
        for (int b = 0; b < RADIX_BUCKETS; ++b) {
            const uint c = counts[d][b];
            counts[d][b] = start;
            start += c;
        }
        for (uint f = 0; f < found; ++f) {
            const ulong k = from_key[f];
            const uint at = counts[d][(uint)(k >> (d * RADIX_BITS)) & (RADIX_BUCKETS - 1)]++;
            to_key[at] = k;
            to_index[at] = from_index[f];
        }
        __global ulong *kt = from_key;
        from_key = to_key;
        to_key = kt;
        __global uint *it = from_index;
        from_index = to_index;
        to_index = it;
    }
    for (uint r = 0; r < n; ++r) {
        const uint i = from_index[r];
        score[r] = response[i]; /* joins */
        xOut[r] = xIn[i];       /* joins */
        yOut[r] = yIn[i];       /* joins */
    }
}
