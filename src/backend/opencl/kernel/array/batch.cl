/*
 * Shared by the shape kernels that walk a batch of matrices (dimensions 2
 * and 3) group by group: along range dimension 0 there are blocksPerMatX
 * groups for each index of dimension 2, along range dimension 1
 * blocksPerMatY groups for each index of dimension 3.
 */
typedef struct {
    long z, w;       /* the matrix */
    long x, y;       /* the work-item's first element in it */
    long incx, incy; /* the steps of all the matrix's work-items */
} BatchBlock;

BatchBlock batchBlock(int blocksPerMatX, int blocksPerMatY) {
    const long gx = get_group_id(0);
    const long gy = get_group_id(1);
    const long z = gx / blocksPerMatX;
    const long w = gy / blocksPerMatY;
    BatchBlock b;
    b.z = z;
    b.w = w;
    b.x = (long)(gx - z * blocksPerMatX) * get_local_size(0) + get_local_id(0);
    b.y = (long)(gy - w * blocksPerMatY) * get_local_size(1) + get_local_id(1);
    b.incx = (long)blocksPerMatX * get_local_size(0);
    b.incy = (long)blocksPerMatY * get_local_size(1);
    return b;
}

/* Offset of element (i0, i1, i2, i3) from the start of the record's buffer. */
long elementOffset(const KParam p, long i0, long i1, long i2, long i3) {
    return p.offset + i0 * p.strides[0] + i1 * p.strides[1] + i2 * p.strides[2] + i3 * p.strides[3];
}

/* Whether element (x, y, z, w) lies inside the record's extents. */
bool inside(const KParam p, long x, long y, long z, long w) {
    return x < p.dims[0] && y < p.dims[1] && z < p.dims[2] && w < p.dims[3];
}
