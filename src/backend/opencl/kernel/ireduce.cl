/*
 * The minimum and maximum with index along one dimension: work-item t owns
 * output element t (out and loc are packed), walks its line of in along dim
 * in order and keeps the winning (value, index) pair. The launcher defines T,
 * one of MIN_OP and MAX_OP, CPLX (1 for complex T), B8 (1 for b8 T) and, for
 * the complex types, R (the part type). The combine rule is the one of the
 * host and CUDA code: NaN values are skipped (of two NaN the smaller index
 * wins), b8 compares truth values, complex values compare by magnitude, and
 * on equal keys the minimum keeps the larger index, the maximum the smaller.
 */
#if CPLX
#define IS_NAN(v) (isnan((v).x) || isnan((v).y))
R magnitude(T v) {
    const R a = fabs(v.x);
    const R b = fabs(v.y);
    const R hi = a > b ? a : b;
    const R lo = a > b ? b : a;
    if (hi == 0 || isinf(hi) || isinf(lo)) return hi + lo;
    const R r = lo / hi;
    return hi * sqrt(fma(r, r, (R)1));
}
#define KEY(v) magnitude(v)
#elif B8
#define IS_NAN(v) 0
#define KEY(v) ((v) > 0 ? 1 : 0)
#else
#define IS_NAN(v) ((v) != (v))
#define KEY(v) (v)
#endif

/* True when the candidate (v, i) replaces the held pair (h, j). */
bool better(T v, uint i, T h, uint j) {
    const bool vn = IS_NAN(v);
    const bool hn = IS_NAN(h);
    if (vn || hn) return vn && hn ? i < j : hn;
#if defined(MIN_OP)
    return KEY(v) < KEY(h) || (KEY(v) == KEY(h) && i > j);
#else
    return KEY(v) > KEY(h) || (KEY(v) == KEY(h) && i < j);
#endif
}

__kernel void ireduce_line(__global T *d_out, KParam oInfo, __global uint *d_loc, KParam lInfo,
                           __global const T *d_in, KParam iInfo, int dim, long count) {
    const long t = get_global_id(0);
    if (t >= count) return;
    long ids[4];
    long rest = t;
    for (int k = 0; k < 4; k++) {
        ids[k] = rest % oInfo.dims[k];
        rest /= oInfo.dims[k];
    }
    const long base = iInfo.offset + ids[0] * iInfo.strides[0] + ids[1] * iInfo.strides[1] +
                      ids[2] * iInfo.strides[2] + ids[3] * iInfo.strides[3];
    const long n = iInfo.dims[dim];
    const long stride = iInfo.strides[dim];
    T val = d_in[base];
    uint idx = 0;
    for (long p = 1; p < n; p++) {
        const T v = d_in[base + p * stride];
        if (better(v, (uint)p, val, idx)) {
            val = v;
            idx = (uint)p;
        }
    }
    d_out[oInfo.offset + ids[0] * oInfo.strides[0] + ids[1] * oInfo.strides[1] +
          ids[2] * oInfo.strides[2] + ids[3] * oInfo.strides[3]] = val;
    d_loc[lInfo.offset + ids[0] * lInfo.strides[0] + ids[1] * lInfo.strides[1] +
          ids[2] * lInfo.strides[2] + ids[3] * lInfo.strides[3]] = idx;
}
