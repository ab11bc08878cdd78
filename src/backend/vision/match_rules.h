/* The per-query rules of the nearest-neighbour matcher that both libraries'
   kernels share, written in the language CUDA C++ and OpenCL C share: the
   order of distance sums, the staging of a tile of training vectors and the
   insertion of a candidate among a query's best. The CUDA kernel includes
   this file, the OpenCL program has it embedded in front of its own text.
   Each defines before it:
     QL_MATCH_SUM_FN      the qualifiers of a function of the sum type S (in
                          CUDA a template over S)
     QL_MATCH_ELEMENT_FN  the same for one of the element type T
     QL_MATCH_GLOBAL      the address space of the arrays
     QL_MATCH_LOCAL       the address space of the staged tile
   and, in OpenCL, S and T name the sum and element types. */
#ifndef QL_MATCH_RULES_H
#define QL_MATCH_RULES_H

/* Whether a sum is NaN (never for integer sums). Comparing with a copy keeps
   the compilers from warning that a value compared with itself has a fixed
   result, which it has for integers. */
QL_MATCH_SUM_FN bool ql_match_is_nan(S x) {
    const S copy = x;
    return x != copy;
}

/* Strict order of sums: ascending, a NaN after every number. */
QL_MATCH_SUM_FN bool ql_match_before(S a, S b) {
    return a < b || (ql_match_is_nan(b) && !ql_match_is_nan(a));
}

/* Copies training vectors base to base + n - 1 of train (ntrain vectors of
   len elements, element k of vector f at k * ntrain + f) into tile
   (element-major: element k of tile vector j at k * stride + j), each of
   the team's workers taking every step-th element from first on. */
QL_MATCH_ELEMENT_FN void ql_match_stage(QL_MATCH_LOCAL T *tile, QL_MATCH_GLOBAL const T *train,
                                        unsigned ntrain, unsigned base, unsigned n, unsigned len,
                                        unsigned stride, unsigned first, unsigned step) {
    for (unsigned e = first; e < n * len; e += step) {
        const unsigned k = e / n, j = e - k * n;
        tile[k * stride + j] = train[(size_t)k * ntrain + base + j];
    }
}

/* Keeps sum s of training vector index among a query's best candidates:
   sums and idx hold count of them (at most nDist) in ascending sum, equal
   sums in ascending index; s is better than the worst when count is nDist.
   Returns the new count. */
QL_MATCH_SUM_FN unsigned ql_match_insert(S s, unsigned index, QL_MATCH_GLOBAL S *sums,
                                         QL_MATCH_GLOBAL unsigned *idx, unsigned count,
                                         unsigned nDist) {
    unsigned at = count < nDist ? count++ : nDist - 1;
    while (at > 0 && ql_match_before(s, sums[at - 1])) {
        sums[at] = sums[at - 1];
        idx[at] = idx[at - 1];
        --at;
    }
    sums[at] = s;
    idx[at] = index;
    return count;
}

#endif
