/*
 * The combine rule of the minimum and maximum with index, as the host and
 * the CUDA kernels state it (ireduce_ops.hpp). A slot is a (value, index)
 * pair; the index NO_INDEX marks the empty slot of a work-item that read
 * nothing, which every full slot beats. NaN values are skipped (a value that
 * is not NaN beats a NaN; of two NaN the smaller index wins), b8 values
 * compare as truth values (1 when not 0), complex values by magnitude, every other type by
 * its own value; on equal keys the minimum keeps the larger index, the
 * maximum the smaller. The launcher defines T, one of MIN_OP and MAX_OP,
 * CPLX (1 for complex T), B8 (1 for b8 T), NO_INDEX and, for the complex
 * types, R (the part type).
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
#define KEY(v) ((v) != 0 ? 1 : 0)
#else
#define IS_NAN(v) ((v) != (v))
#define KEY(v) (v)
#endif

/* True when the candidate (v, i) replaces the held slot (h, j). */
bool better(T v, uint i, T h, uint j) {
    if (i == NO_INDEX) return false;
    if (j == NO_INDEX) return true;
    const bool vn = IS_NAN(v);
    const bool hn = IS_NAN(h);
    if (vn || hn) return vn && hn ? i < j : hn;
#if defined(MIN_OP)
    return KEY(v) < KEY(h) || (KEY(v) == KEY(h) && i > j);
#else
    return KEY(v) > KEY(h) || (KEY(v) == KEY(h) && i < j);
#endif
}

/* The winner of the held slot (*val, *idx) and the candidate (v, i). */
void fold(T *val, uint *idx, T v, uint i) {
    if (better(v, i, *val, *idx)) {
        *val = v;
        *idx = i;
    }
}
