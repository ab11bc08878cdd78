/* The median of a window of any odd side w by ranking, written in the
   language CUDA C++ and OpenCL C share: the windows whose cells fit under
   their selection network's reach (image/median_network_rules.h) take that
   one instead. A window's values are ranked by order-preserving unsigned
   keys K (NaN above every number), so that no thread keeps an array of its
   own. The CUDA kernel includes this file, the OpenCL program has it
   embedded in front of its own text, after image/medfilt_defs.cl. Each
   defines before it:
     QL_MEDIAN_RANK_FN      the qualifiers of a function of these rules (in
                            CUDA a template over the element type T and its
                            key type K, in OpenCL both are build options)
     QL_MEDIAN_LOCAL        the address space of the window
     QL_MEDIAN_KEY_OF(v)    the key of a value
     QL_MEDIAN_KEY_BITS     the bits of a key that carry the order
     QL_UNROLL, QL_NO_UNROLL  loop hints (empty where the language has none) */
#ifndef QL_MEDIAN_RANK_RULES_H
#define QL_MEDIAN_RANK_RULES_H

/* The key of rank (w w - 1) / 2 among the w x w cells whose first one is
   win, rows stride apart. */
QL_MEDIAN_RANK_FN K ql_window_median_key(QL_MEDIAN_LOCAL const T *win, int stride, int w) {
    int rank = (w * w - 1) / 2;
    K result = 0;
    if (w * w <= QL_MEDIAN_KEY_BITS) {
        /* Few cells: the cell whose count of smaller cells is at most rank
           and whose count of smaller and equal ones is above it. */
        QL_NO_UNROLL
        for (int c = 0; c < w * w; ++c) {
            const K kc = QL_MEDIAN_KEY_OF(win[(c % w) + (c / w) * stride]);
            int less = 0, equal = 0;
            QL_NO_UNROLL
            for (int j = 0; j < w; ++j) {
                QL_UNROLL
                for (int i = 0; i < w; ++i) {
                    const K k = QL_MEDIAN_KEY_OF(win[i + j * stride]);
                    less += k < kc;
                    equal += k == kc;
                }
            }
            if (less <= rank && rank < less + equal) {
                result = kc;
                break;
            }
        }
    } else {
        /* Bit by bit from the top: the count of cells that share the bits
           found so far and have a 0 next says which way the rank lies. */
        QL_NO_UNROLL
        for (int bit = QL_MEDIAN_KEY_BITS - 1; bit >= 0; --bit) {
            const K high = bit == QL_MEDIAN_KEY_BITS - 1 ? (K)0 : ((~(K)0) << (bit + 1));
            int zeros = 0;
            QL_NO_UNROLL
            for (int j = 0; j < w; ++j) {
                QL_UNROLL
                for (int i = 0; i < w; ++i) {
                    const K k = QL_MEDIAN_KEY_OF(win[i + j * stride]);
                    zeros += ((k & high) == result) && !((k >> bit) & (K)1);
                }
            }
            if (rank >= zeros) {
                result |= (K)1 << bit;
                rank -= zeros;
            }
        }
    }
    return result;
}

#endif
