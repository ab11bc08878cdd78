/*
 * The order-preserving keys of the median filter's values in OpenCL C, and
 * what the shared rank selection (image/median_rank_rules.h, embedded after
 * this text) needs. K is the unsigned key type of KBITS bits, KMASK the
 * mask of a narrow integer's bits; IS_DOUBLE, IS_FLOAT and IS_SIGNED say
 * what T is.
 */
#if IS_DOUBLE
K keyOf(T v) {
    if (isnan(v)) return (K)(-1);
    const K u = as_ulong(v);
    return (u >> 63) ? ~u : (u | ((K)1 << 63));
}
T valueOf(K k) { return as_double((k >> 63) ? (k & ~((K)1 << 63)) : ~k); }
#elif IS_FLOAT
K keyOf(T v) {
    if (isnan(v)) return (K)(-1);
    const K u = as_uint(v);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}
T valueOf(K k) { return as_float((k & 0x80000000u) ? (k & 0x7fffffffu) : ~k); }
#elif IS_SIGNED
K keyOf(T v) { return (((K)v) & KMASK) ^ ((K)1 << (KBITS - 1)); }
T valueOf(K k) { return (T)(k ^ ((K)1 << (KBITS - 1))); }
#else
K keyOf(T v) { return (K)v; }
T valueOf(K k) { return (T)k; }
#endif

#define QL_MEDIAN_RANK_FN
#define QL_MEDIAN_LOCAL __local
#define QL_MEDIAN_KEY_OF(v) keyOf(v)
#define QL_MEDIAN_KEY_BITS KBITS
#define QL_UNROLL
#define QL_NO_UNROLL
