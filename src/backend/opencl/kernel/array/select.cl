/*
 * Element selection, one work-item per output element. Every operand is read
 * through its own offset and strides; select_kernel reads an operand at index
 * 0 along a dimension where its extent is 1 (repeated along the output).
 * A condition byte counts as true when it is non-zero. flip: the scalar of
 * select_scalar_kernel goes where the condition is true, not false.
 */
#ifndef flip
#define flip 0
#endif

long broadcastOffset(const KParam p, long i0, long i1, long i2, long i3) {
    return elementOffset(p, p.dims[0] == 1 ? 0 : i0, p.dims[1] == 1 ? 0 : i1,
                         p.dims[2] == 1 ? 0 : i2, p.dims[3] == 1 ? 0 : i3);
}

__kernel void select_kernel(__global T *optr, const KParam oinfo, __global const char *cptr,
                            const KParam cinfo, __global const T *aptr, const KParam ainfo,
                            __global const T *bptr, const KParam binfo, const int groups_0,
                            const int groups_1) {
    const BatchBlock e = batchBlock(groups_0, groups_1);
    if (!inside(oinfo, e.x, e.y, e.z, e.w)) return;
    const bool take_a = cptr[broadcastOffset(cinfo, e.x, e.y, e.z, e.w)] != 0;
    optr[elementOffset(oinfo, e.x, e.y, e.z, e.w)] =
        take_a ? aptr[broadcastOffset(ainfo, e.x, e.y, e.z, e.w)]
               : bptr[broadcastOffset(binfo, e.x, e.y, e.z, e.w)];
}

__kernel void select_scalar_kernel(__global T *optr, const KParam oinfo, __global const char *cptr,
                                   const KParam cinfo, __global const T *aptr, const KParam ainfo,
                                   const T b, const int groups_0, const int groups_1) {
    const BatchBlock e = batchBlock(groups_0, groups_1);
    if (!inside(oinfo, e.x, e.y, e.z, e.w)) return;
    const bool cond = cptr[elementOffset(cinfo, e.x, e.y, e.z, e.w)] != 0;
    optr[elementOffset(oinfo, e.x, e.y, e.z, e.w)] =
        cond != (bool)flip ? aptr[elementOffset(ainfo, e.x, e.y, e.z, e.w)] : b;
}
