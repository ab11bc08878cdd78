/*
 * The record every kernel receives, by value, for each array argument: the
 * extents and strides of dimensions 0 to 3 and the offset of the first
 * element, all in elements. Element (i0, i1, i2, i3) is at
 * offset + i0 * strides[0] + i1 * strides[1] + i2 * strides[2] + i3 * strides[3].
 */
#ifndef __KPARAM_H
#define __KPARAM_H
typedef struct {
    dim_t dims[4];
    dim_t strides[4];
    dim_t offset;
} KParam;
/* Pointers that alias nothing else in a kernel's row loop; a build for a
   device that cannot load such pointers defines QL_NO_HINTS. */
#ifdef QL_NO_HINTS
#define QL_RESTRICT
#else
#define QL_RESTRICT restrict
#endif
#endif
