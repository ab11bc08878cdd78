/*
 * Row interchanges of a matrix held row-wise (row r starts at element
 * dAT_offset + r * ldda): work-item g walks column g and, in order, swaps
 * the element of row i with that of row params.ipiv[i], both counted from
 * the launch's first row (a pivot may name a row above it).
 */
#ifndef MAX_PIVOTS
#define MAX_PIVOTS 32
#endif

typedef struct {
    int npivots;
    int ipiv[MAX_PIVOTS];
} zlaswp_params_t;

__kernel void laswp(int n, __global T *dAT, unsigned long dAT_offset, int ldda,
                    zlaswp_params_t params) {
    const int g = get_global_id(0);
    if (g >= n) return;
    __global T *column = dAT + dAT_offset + g;
    for (int i1 = 0; i1 < params.npivots; ++i1) {
        __global T *a1 = column + (long)i1 * ldda;
        __global T *a2 = column + (long)params.ipiv[i1] * ldda;
        const T temp = *a1;
        *a1 = *a2;
        *a2 = temp;
    }
}
