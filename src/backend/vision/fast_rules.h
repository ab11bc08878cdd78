/* The per-pixel rules of the FAST detector's suppression step that both
   libraries' kernels share, written in the language CUDA C++ and OpenCL C
   share: where corners are reported and the largest score around a pixel.
   The CUDA kernels include this file, the OpenCL program has it embedded in
   front of its own text. Each defines before it:
     QL_FAST_FN            the qualifiers of a function of these rules
     QL_FAST_PTR           the address space of the score map
     QL_FAST_FMAXF(a, b)   the single-precision maximum of two numbers */
#ifndef QL_FAST_RULES_H
#define QL_FAST_RULES_H

/* Whether (i, j) of a d0 x d1 plane lies where corners are reported: all its
   neighbours have scores. */
QL_FAST_FN int ql_fast_reported(unsigned i, unsigned j, unsigned d0, unsigned d1, unsigned edge) {
    return i >= edge + 2 && i + edge + 2 <= d0 && j >= edge + 2 && j + edge + 2 <= d1;
}

/* The largest score of the eight neighbours of (i, j) in the score map of
   row length d0; (i, j) is a reported position. */
QL_FAST_FN float ql_fast_neighbour_max(QL_FAST_PTR const float *score, unsigned d0, unsigned i,
                                       unsigned j) {
    float top = score[(j - 1) * d0 + i - 1];
    top = QL_FAST_FMAXF(top, score[(j - 1) * d0 + i]);
    top = QL_FAST_FMAXF(top, score[(j - 1) * d0 + i + 1]);
    top = QL_FAST_FMAXF(top, score[j * d0 + i - 1]);
    top = QL_FAST_FMAXF(top, score[j * d0 + i + 1]);
    top = QL_FAST_FMAXF(top, score[(j + 1) * d0 + i - 1]);
    top = QL_FAST_FMAXF(top, score[(j + 1) * d0 + i]);
    top = QL_FAST_FMAXF(top, score[(j + 1) * d0 + i + 1]);
    return top;
}

#endif
