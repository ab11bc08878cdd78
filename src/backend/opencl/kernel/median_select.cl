/*
 * The elements at positions k and k + 1 of every line in the order of the
 * ascending sort, one work-item per line. The work-item copies its line into
 * its own run of scratch and selects there: an iterative quickselect with a
 * median-of-three pivot, which falls back to a heapsort of the part still
 * open once it has partitioned more often than a balanced split needs, so a
 * line of n elements costs O(n) expected and O(n log n) at worst.
 * IS_FLOAT orders NaN after every number. Equal elements that a number
 * cannot tell apart (0 and -0, NaNs) are taken from the line in the order
 * they appear there, as the stable sort leaves them.
 *
 * The line of work-item l starts at ip.offset + c0 * s0 + c1 * s1 + c2 * s2,
 * (c0, c1, c2) being l over the extents e0, e1 of the other dimensions, and
 * steps by lineStride.
 */
#ifdef IS_FLOAT
#define LESS(a, b) (isnan(b) ? !isnan(a) : (a) < (b))
#else
#define LESS(a, b) ((a) < (b))
#endif
#define SWAP(a, b)  \
    do {            \
        T t_ = (a); \
        (a) = (b);  \
        (b) = t_;   \
    } while (0)

/* Moves h[root] down the max-heap h[0..end). */
void siftDown(__global T *h, dim_t root, dim_t end) {
    for (dim_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
        if (child + 1 < end && LESS(h[child], h[child + 1])) child++;
        if (!LESS(h[root], h[child])) return;
        SWAP(h[root], h[child]);
        root = child;
    }
}

/* Sorts s[lo..hi] in place (heapsort). */
void heapSortRange(__global T *s, dim_t lo, dim_t hi) {
    __global T *h = s + lo;
    const dim_t n = hi - lo + 1;
    for (dim_t start = n / 2 - 1; start >= 0; start--) siftDown(h, start, n);
    for (dim_t end = n - 1; end > 0; end--) {
        SWAP(h[0], h[end]);
        siftDown(h, 0, end);
    }
}

/* Leaves s[0..n) with s[k] the element at position k of the ascending order,
 * every element before it no greater and every one after it no less. */
void selectK(__global T *s, dim_t n, dim_t k) {
    dim_t l = 0, ir = n - 1;
    int budget = 8;
    for (dim_t m = n; m > 1; m >>= 1) budget += 2;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && LESS(s[ir], s[l])) SWAP(s[l], s[ir]);
            return;
        }
        if (budget-- == 0) {
            heapSortRange(s, l, ir);
            return;
        }
        const dim_t mid = l + (ir - l) / 2;
        SWAP(s[mid], s[l + 1]);
        if (LESS(s[ir], s[l])) SWAP(s[l], s[ir]);
        if (LESS(s[ir], s[l + 1])) SWAP(s[l + 1], s[ir]);
        if (LESS(s[l + 1], s[l])) SWAP(s[l], s[l + 1]);
        dim_t i = l + 1, j = ir;
        const T a = s[l + 1];
        for (;;) {
            do i++;
            while (LESS(s[i], a));
            do j--;
            while (LESS(a, s[j]));
            if (j < i) break;
            SWAP(s[i], s[j]);
        }
        s[l + 1] = s[j];
        s[j] = a;
        if (j >= k) ir = j - 1;
        if (j <= k) l = i;
    }
}

#ifdef IS_FLOAT
/* The element of the line at position pos of the stable ascending order,
 * given v, the value there: 0 and NaN have forms a comparison cannot tell
 * apart, so the one taken is the right count of equals into the line. */
T stableEqual(__global const T *src, dim_t stride, dim_t n, T v, dim_t pos) {
    if (!(v == 0 || isnan(v))) return v;
    dim_t before = 0;
    for (dim_t i = 0; i < n; i++)
        if (LESS(src[i * stride], v)) before++;
    dim_t skip = pos - before;
    for (dim_t i = 0; i < n; i++) {
        const T x = src[i * stride];
        if (!LESS(x, v) && !LESS(v, x) && skip-- == 0) return x;
    }
    return v;
}
#else
#define stableEqual(src, stride, n, v, pos) (v)
#endif

__kernel void median_select(__global T *first, KParam fp, __global T *next, KParam np,
                            __global T *scratch, KParam sp, __global const T *in, KParam ip,
                            dim_t lines, dim_t n, dim_t lineStride, dim_t e0, dim_t e1, dim_t s0,
                            dim_t s1, dim_t s2, dim_t k, int withNext) {
    const dim_t l = get_global_id(0);
    if (l >= lines) return;
    const dim_t c0 = l % e0, c1 = (l / e0) % e1, c2 = l / (e0 * e1);
    __global const T *src = in + ip.offset + c0 * s0 + c1 * s1 + c2 * s2;
    __global T *s = scratch + sp.offset + l * n;
    for (dim_t i = 0; i < n; i++) s[i] = src[i * lineStride];
    selectK(s, n, k);
    first[fp.offset + l] = stableEqual(src, lineStride, n, s[k], k);
    if (withNext) {
        T b = s[k + 1];
        for (dim_t i = k + 2; i < n; i++)
            if (LESS(s[i], b)) b = s[i];
        next[np.offset + l] = stableEqual(src, lineStride, n, b, k + 1);
    }
}
