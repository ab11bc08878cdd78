/*
 * Nearest-neighbour matching: one work-item per query vector, the
 * work-group walking the training set in tiles, staged in local memory
 * (element-major: element k of tile vector j at k * tile + j) when staged is
 * set. Each work-item keeps its query's best nDist candidates sorted in its
 * column of sums and idx (ascending sum, equal sums in ascending index since
 * candidates arrive in index order), then writes the distances clamped to
 * To. T is the element type, S the sum type (T for floating types, ulong
 * otherwise), KIND 0 (SAD), 3 (SSD) or 8 (SHD); IS_FLOAT marks f32 and f64,
 * IS_UNSIGNED the unsigned integer types, TO_MAX the largest To. The order of
 * sums, the staging of a tile and a candidate's insertion are the shared
 * rules of vision/match_rules.h, embedded in front of this text after
 * nearest_neighbour_defs.cl.
 */
#define WIDE_MAX ((ulong)0xFFFFFFFFFFFFFFFFUL)

#ifdef IS_FLOAT
S accumulate(S s, T a, T b) {
    const T d = a - b;
#if KIND == 3
    return fma(d, d, s);
#else
    return s + fabs(d);
#endif
}
To clampTo(S s) { return (To)s; }
#else
ulong addWide(ulong s, ulong t) {
    const ulong r = s + t;
    return r < s ? WIDE_MAX : r;
}
S accumulate(S s, T a, T b) {
#if KIND == 8 && defined(IS_UNSIGNED)
    return s + (ulong)popcount((T)(a ^ b));
#else
    const ulong d = a > b ? (ulong)a - (ulong)b : (ulong)b - (ulong)a;
#if KIND == 3
    return addWide(s, d > 0xFFFFFFFFUL ? WIDE_MAX : d * d);
#else
    return addWide(s, d);
#endif
#endif
}
To clampTo(S s) { return s > (ulong)TO_MAX ? (To)TO_MAX : (To)s; }
#endif

/* A query's best candidates: its columns of idx, sums and dist, how many of
   its nDist it holds and the largest sum kept. */
typedef struct {
    __global uint *idx;
    __global S *sums;
    __global To *dist;
    uint count, nDist;
    S worst;
} Candidates;

Candidates candidatesOf(uint q, __global uint *idx, KParam iInfo, __global To *dist, KParam dInfo,
                        __global S *sums, KParam sInfo, uint nDist) {
    Candidates c;
    c.idx = idx + iInfo.offset + (size_t)q * nDist;
    c.sums = sums + sInfo.offset + (size_t)q * nDist;
    c.dist = dist + dInfo.offset + (size_t)q * nDist;
    c.count = 0;
    c.nDist = nDist;
    c.worst = (S)0;
    return c;
}

/* Offers sum s of training vector index; candidates arrive in index order. */
void offer(Candidates *c, S s, uint index) {
    if (c->count == c->nDist && !ql_match_before(s, c->worst)) return;
    c->count = ql_match_insert(s, index, c->sums, c->idx, c->count, c->nDist);
    c->worst = c->sums[c->count - 1];
}

/* Writes the nDist distances clamped to To from the sorted sums; the ranks
   past count (only without training vectors) get no match. */
void writeDistances(const Candidates *c) {
    for (uint r = 0; r < c->nDist; ++r) {
        if (r >= c->count) {
            c->idx[r] = 0xFFFFFFFFu;
            c->dist[r] = (To)TO_MAX;
            continue;
        }
        c->dist[r] = clampTo(c->sums[r]);
    }
}

__kernel void nearestNeighbour(__global uint *idx, KParam iInfo, __global To *dist, KParam dInfo,
                               __global S *sums, KParam sInfo, __global const T *qData,
                               KParam qInfo, __global const T *tData, KParam tInfo, uint nDist,
                               uint tile, int staged, __local T *shared) {
    const uint nquery = (uint)qInfo.dims[0];
    const uint ntrain = (uint)tInfo.dims[0];
    const uint len = (uint)qInfo.dims[1];
    const uint q = get_global_id(0);
    const bool active = q < nquery;
    __global const T *query = qData + qInfo.offset;
    __global const T *train = tData + tInfo.offset;
    Candidates best = candidatesOf(q, idx, iInfo, dist, dInfo, sums, sInfo, nDist);
    for (uint base = 0; base < ntrain; base += tile) {
        const uint n = ntrain - base < tile ? ntrain - base : tile;
        if (staged) {
            barrier(CLK_LOCAL_MEM_FENCE);
            ql_match_stage(shared, train, ntrain, base, n, len, tile, get_local_id(0),
                           get_local_size(0));
            barrier(CLK_LOCAL_MEM_FENCE);
        }
        if (!active) continue;
        for (uint j = 0; j < n; ++j) {
            S s = (S)0;
            for (uint k = 0; k < len; ++k) {
                const T t = staged ? shared[k * tile + j] : train[(size_t)k * ntrain + base + j];
                s = accumulate(s, query[(size_t)k * nquery + q], t);
            }
            offer(&best, s, base + j);
        }
    }
    if (active) writeDistances(&best);
}

/* nearestNeighbour for a CPU device, which runs local memory and barriers as
   loops over the work-items: one work-item per query takes the training
   vectors BLOCK at a time, summing the distances of the whole block element
   by element (training vectors of one element lie side by side, so the loop
   over the block vectorises), then offers them as candidates in index order.
   Each sum adds the same terms in the same order as above; Hamming sums,
   at most 64 times the longest vector, are kept in 32 bits while the block
   is summed, which the vector units count faster. */
#define BLOCK 64

#if KIND == 8 && defined(IS_UNSIGNED)
typedef uint BlockSum;
BlockSum accumulateBlock(BlockSum s, T a, T b) { return s + (uint)popcount((T)(a ^ b)); }
#else
typedef S BlockSum;
BlockSum accumulateBlock(BlockSum s, T a, T b) { return accumulate(s, a, b); }
#endif

__kernel void nearestNeighbourBlocks(__global uint *idx, KParam iInfo, __global To *dist,
                                     KParam dInfo, __global S *sums, KParam sInfo,
                                     __global const T *qData, KParam qInfo, __global const T *tData,
                                     KParam tInfo, uint nDist) {
    const uint nquery = (uint)qInfo.dims[0];
    const uint ntrain = (uint)tInfo.dims[0];
    const uint len = (uint)qInfo.dims[1];
    const uint q = get_global_id(0);
    if (q >= nquery) return;
    __global const T *query = qData + qInfo.offset + q;
    __global const T *train = tData + tInfo.offset;
    Candidates best = candidatesOf(q, idx, iInfo, dist, dInfo, sums, sInfo, nDist);
    BlockSum block[BLOCK];
    for (uint base = 0; base < ntrain; base += BLOCK) {
        const uint n = ntrain - base < BLOCK ? ntrain - base : BLOCK;
        for (uint j = 0; j < n; ++j) block[j] = (BlockSum)0;
        for (uint k = 0; k < len; ++k) {
            const T a = query[(size_t)k * nquery];
            __global const T *t = train + (size_t)k * ntrain + base;
            for (uint j = 0; j < n; ++j) block[j] = accumulateBlock(block[j], a, t[j]);
        }
        for (uint j = 0; j < n; ++j) offer(&best, (S)block[j], base + j);
    }
    writeDistances(&best);
}
