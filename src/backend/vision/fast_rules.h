/* The per-pixel rule of the FAST detector's suppression step that both
   libraries' kernels share, written in the language CUDA C++ and OpenCL C
   share: where corners are reported (the largest score around a pixel is
   vision/neighbour_rules.h). The CUDA kernels include this file, the OpenCL
   program has it embedded in front of its own text. Each defines before it
     QL_FAST_FN            the qualifiers of a function of these rules */
#ifndef QL_FAST_RULES_H
#define QL_FAST_RULES_H

/* Whether (i, j) of a d0 x d1 plane lies where corners are reported: all its
   neighbours have scores. */
QL_FAST_FN int ql_fast_reported(unsigned i, unsigned j, unsigned d0, unsigned d1, unsigned edge) {
    return i >= edge + 2 && i + edge + 2 <= d0 && j >= edge + 2 && j + edge + 2 <= d1;
}

#endif
