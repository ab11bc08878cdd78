/*
 * Exchanges block b of A with block b of B, one work-group of nb work-items
 * per block: block b of a matrix X (offset X_offset, leading dimension lddx,
 * step incx) is the nb x nb block whose element (r, c) lies at
 * X_offset + (b * nb + c) * lddx + b * nb * incx + r, so step 1 walks the
 * diagonal and step 0 nb x nb blocks stored one after another. Work-item r
 * walks row r of its block.
 */
__kernel void swapdblk(int nb, __global T *dA, unsigned long dA_offset, int ldda, int inca,
                       __global T *dB, unsigned long dB_offset, int lddb, int incb) {
    const long tx = get_local_id(0);
    const long bx = get_group_id(0);
    __global T *a = dA + dA_offset + tx + bx * nb * ((long)ldda + inca);
    __global T *b = dB + dB_offset + tx + bx * nb * ((long)lddb + incb);
    for (int i = 0; i < nb; ++i) {
        const T temp = a[(long)i * ldda];
        a[(long)i * ldda] = b[(long)i * lddb];
        b[(long)i * lddb] = temp;
    }
}
