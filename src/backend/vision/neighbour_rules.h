/* The largest of a pixel's eight neighbours, which the corner detectors'
   suppression steps (FAST, Harris, SUSAN) of both libraries share, written
   in the language CUDA C++ and OpenCL C share. The CUDA kernels include this
   file, the OpenCL programs have it embedded in front of their own text.
   Each defines before it:
     QL_NEIGHBOUR_FN          the qualifiers of a function of these rules (in
                              CUDA a template over the pick and the element
                              type T)
     QL_NEIGHBOUR_PTR         the address space of the map
     QL_NEIGHBOUR_T           the element type of the map
     QL_NEIGHBOUR_PICK(m, v)  the running maximum m with the next neighbour
                              v (it decides what a NaN does) */
#ifndef QL_NEIGHBOUR_RULES_H
#define QL_NEIGHBOUR_RULES_H

/* The largest of the eight neighbours of (i, j) in the map of row length d0
   (i along the row), picked from (i - 1, j - 1) onwards, row by row; (i, j)
   has a neighbour on every side. */
QL_NEIGHBOUR_FN QL_NEIGHBOUR_T ql_neighbour_max(QL_NEIGHBOUR_PTR const QL_NEIGHBOUR_T *map,
                                                unsigned d0, unsigned i, unsigned j) {
    QL_NEIGHBOUR_PTR const QL_NEIGHBOUR_T *above = map + (j - 1) * d0 + i;
    QL_NEIGHBOUR_PTR const QL_NEIGHBOUR_T *row = above + d0;
    QL_NEIGHBOUR_PTR const QL_NEIGHBOUR_T *below = row + d0;
    QL_NEIGHBOUR_T top = above[-1];
    top = QL_NEIGHBOUR_PICK(top, above[0]);
    top = QL_NEIGHBOUR_PICK(top, above[1]);
    top = QL_NEIGHBOUR_PICK(top, row[-1]);
    top = QL_NEIGHBOUR_PICK(top, row[1]);
    top = QL_NEIGHBOUR_PICK(top, below[-1]);
    top = QL_NEIGHBOUR_PICK(top, below[0]);
    top = QL_NEIGHBOUR_PICK(top, below[1]);
    return top;
}

#endif
