/* The four coordinates of a dense element, written in the language CUDA C++
   and OpenCL C share, for the kernels that run one thread per element of a
   4-D result and read their inputs through strides. The CUDA kernels define
   QL_COORDS_FN, the qualifiers of a device function, before including this
   file; an OpenCL program has it embedded in front of its own text and
   leaves the macro undefined (plain functions). Both name dim_t. */
#ifndef QL_COORDS_RULES_H
#define QL_COORDS_RULES_H

#ifndef QL_COORDS_FN
#define QL_COORDS_FN
#endif

typedef struct {
    dim_t c[4];
} QlCoords;

/* Dense element e of extents d (dimension 0 fastest) as its coordinates. */
QL_COORDS_FN QlCoords ql_coords_of(dim_t e, const dim_t *d) {
    QlCoords k;
    k.c[0] = e % d[0];
    e /= d[0];
    k.c[1] = e % d[1];
    e /= d[1];
    k.c[2] = e % d[2];
    k.c[3] = e / d[2];
    return k;
}

#endif
