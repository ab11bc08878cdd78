/* The per-pixel rule of the FAST detector's suppression step that both
   libraries' kernels share, written in the language CUDA C++ and OpenCL C
   share: where corners are reported (the largest score around a pixel is
   vision/neighbour_rules.h). The CUDA kernels include this file, the OpenCL
   program has it embedded in front of its own text. Each defines before it
     QL_FAST_FN            the qualifiers of a function of these rules */
#ifndef QL_FAST_RULES_H
#define QL_FAST_RULES_H

/* Along a side of n pixels, corners are reported at [ql_fast_first(edge),
   ql_fast_end(n, edge)): where all the neighbours of a pixel have scores. */
QL_FAST_FN unsigned ql_fast_first(unsigned edge) { return edge + 2; }
QL_FAST_FN unsigned ql_fast_end(unsigned n, unsigned edge) {
    return n > edge + 1 ? n - edge - 1 : 0u;
}

/* Whether (i, j) of a d0 x d1 plane lies where corners are reported. */
QL_FAST_FN int ql_fast_reported(unsigned i, unsigned j, unsigned d0, unsigned d1, unsigned edge) {
    return i >= ql_fast_first(edge) && i < ql_fast_end(d0, edge) && j >= ql_fast_first(edge) &&
           j < ql_fast_end(d1, edge);
}

#endif
