/* The selection the median is built on, for one line, written in the
   language CUDA C++ and OpenCL C share: the line is copied into its own run
   of scratch and selected there by an iterative quickselect with a
   median-of-three pivot, which falls back to a heapsort of the part still
   open once it has partitioned more often than a balanced split needs, so a
   line of n elements costs O(n) expected and O(n log n) at worst. Equal
   elements that a comparison cannot tell apart (0 and -0, NaNs) are taken
   from the line in the order they appear there, as the stable sort leaves
   them. The CUDA kernel includes this file, the OpenCL program has it
   embedded in front of its own text. Each defines before it:
     QL_SELECT_FN          the qualifiers of a function of these rules (in
                           CUDA a template over the element type T)
     QL_SELECT_PTR         the address space of the lines and the scratch
     QL_SELECT_LESS(a, b)  the sort's ascending order: NaN after every number
     QL_SELECT_TIES(v)     whether v has forms a comparison cannot tell
                           apart (0 or NaN of a floating type)
   and T, dim_t name the element type and the index type. */
#ifndef QL_MEDIAN_SELECT_RULES_H
#define QL_MEDIAN_SELECT_RULES_H

#define QL_SELECT_SWAP(a, b) \
    do {                     \
        T t_ = (a);          \
        (a) = (b);           \
        (b) = t_;            \
    } while (0)

/* Moves h[root] down the max-heap h[0, end). */
QL_SELECT_FN void ql_sift_down(QL_SELECT_PTR T *h, dim_t root, const dim_t end) {
    for (dim_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
        if (child + 1 < end && QL_SELECT_LESS(h[child], h[child + 1])) child++;
        if (!QL_SELECT_LESS(h[root], h[child])) return;
        QL_SELECT_SWAP(h[root], h[child]);
        root = child;
    }
}

/* Sorts s[lo, hi] in place. */
QL_SELECT_FN void ql_heap_sort_range(QL_SELECT_PTR T *s, const dim_t lo, const dim_t hi) {
    QL_SELECT_PTR T *h = s + lo;
    const dim_t n = hi - lo + 1;
    for (dim_t start = n / 2 - 1; start >= 0; start--) ql_sift_down(h, start, n);
    for (dim_t end = n - 1; end > 0; end--) {
        QL_SELECT_SWAP(h[0], h[end]);
        ql_sift_down(h, 0, end);
    }
}

/* Leaves s[0, n) with s[k] the element at position k of the ascending order,
   every element before it no greater and every one after it no less. */
QL_SELECT_FN void ql_select_k(QL_SELECT_PTR T *s, const dim_t n, const dim_t k) {
    dim_t l = 0, ir = n - 1;
    int budget = 8;
    for (dim_t m = n; m > 1; m >>= 1) budget += 2;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && QL_SELECT_LESS(s[ir], s[l])) QL_SELECT_SWAP(s[l], s[ir]);
            return;
        }
        if (budget-- == 0) {
            ql_heap_sort_range(s, l, ir);
            return;
        }
        const dim_t mid = l + (ir - l) / 2;
        QL_SELECT_SWAP(s[mid], s[l + 1]);
        if (QL_SELECT_LESS(s[ir], s[l])) QL_SELECT_SWAP(s[l], s[ir]);
        if (QL_SELECT_LESS(s[ir], s[l + 1])) QL_SELECT_SWAP(s[l + 1], s[ir]);
        if (QL_SELECT_LESS(s[l + 1], s[l])) QL_SELECT_SWAP(s[l], s[l + 1]);
        dim_t i = l + 1, j = ir;
        const T a = s[l + 1];
        for (;;) {
            do i++;
            while (QL_SELECT_LESS(s[i], a));
            do j--;
            while (QL_SELECT_LESS(a, s[j]));
            if (j < i) break;
            QL_SELECT_SWAP(s[i], s[j]);
        }
        s[l + 1] = s[j];
        s[j] = a;
        if (j >= k) ir = j - 1;
        if (j <= k) l = i;
    }
}

/* The element of the line src (n elements, stride apart) at position pos of
   the stable ascending order, given v, the value there: 0 and NaN have forms
   a comparison cannot tell apart, so the one taken is the right count of
   equals into the line. */
QL_SELECT_FN T ql_stable_equal(QL_SELECT_PTR const T *src, const dim_t stride, const dim_t n,
                               const T v, const dim_t pos) {
    if (!QL_SELECT_TIES(v)) return v;
    dim_t before = 0;
    for (dim_t i = 0; i < n; i++)
        if (QL_SELECT_LESS(src[i * stride], v)) before++;
    dim_t skip = pos - before;
    for (dim_t i = 0; i < n; i++) {
        const T x = src[i * stride];
        if (!QL_SELECT_LESS(x, v) && !QL_SELECT_LESS(v, x) && skip-- == 0) return x;
    }
    return v;
}

/* Copies the line src (n elements, stride apart) into s (n elements) and
   writes the element at position k of its stable ascending order to *first
   and, with withNext, the one at position k + 1 to *next. */
QL_SELECT_FN void ql_select_line(QL_SELECT_PTR T *first, QL_SELECT_PTR T *next, QL_SELECT_PTR T *s,
                                 QL_SELECT_PTR const T *src, const dim_t stride, const dim_t n,
                                 const dim_t k, const int withNext) {
    for (dim_t i = 0; i < n; i++) s[i] = src[i * stride];
    ql_select_k(s, n, k);
    *first = ql_stable_equal(src, stride, n, s[k], k);
    if (withNext) {
        T b = s[k + 1];
        for (dim_t i = k + 2; i < n; i++)
            if (QL_SELECT_LESS(s[i], b)) b = s[i];
        *next = ql_stable_equal(src, stride, n, b, k + 1);
    }
}

#undef QL_SELECT_SWAP

#endif
