/*
 * The general gather (indexKernel) and assignment (assignKernel): each
 * dimension is walked by a sequence (start offs, step) or by 32-bit index
 * values, read as signed positions from element idxOffs of that dimension's
 * buffer. Positions are folded into the addressed array's extents.
 */
typedef struct {
    long offs[4];
    long steps[4];
    long idxOffs[4];
    char isSeq[4];
    char pad[4];
} IndexKernelParam_t;

long walkPosition(const IndexKernelParam_t *p, int d, __global const uint *ptr, long g, long len) {
    if (p->isSeq[d]) return trimIndex(p->offs[d] + g * p->steps[d], len);
    return trimIndex(as_int(ptr[p->idxOffs[d] + g]), len);
}

__kernel void indexKernel(__global T *optr, KParam oInfo, __global const T *iptr, KParam iInfo,
                          const IndexKernelParam_t p, __global const uint *ptr0,
                          __global const uint *ptr1, __global const uint *ptr2,
                          __global const uint *ptr3, const int nBBS0, const int nBBS1) {
    long g[4];
    if (!tileCoordinates(oInfo.dims, nBBS0, nBBS1, g)) return;
    __global const uint *ptr[4] = {ptr0, ptr1, ptr2, ptr3};
    long src = iInfo.offset, dst = oInfo.offset;
    for (int d = 0; d < 4; d++) {
        src += walkPosition(&p, d, ptr[d], g[d], iInfo.dims[d]) * iInfo.strides[d];
        dst += g[d] * oInfo.strides[d];
    }
    optr[dst] = iptr[src];
}

__kernel void assignKernel(__global T *optr, KParam oInfo, __global const T *iptr, KParam iInfo,
                           const IndexKernelParam_t p, __global const uint *ptr0,
                           __global const uint *ptr1, __global const uint *ptr2,
                           __global const uint *ptr3, const int nBBS0, const int nBBS1) {
    long g[4];
    if (!tileCoordinates(iInfo.dims, nBBS0, nBBS1, g)) return;
    __global const uint *ptr[4] = {ptr0, ptr1, ptr2, ptr3};
    long src = iInfo.offset, dst = oInfo.offset;
    for (int d = 0; d < 4; d++) {
        src += g[d] * iInfo.strides[d];
        dst += walkPosition(&p, d, ptr[d], g[d], oInfo.dims[d]) * oInfo.strides[d];
    }
    optr[dst] = iptr[src];
}
