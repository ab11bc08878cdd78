/*
 * The first derivatives of every slice (dims 2 and 3 a batch): each
 * work-group of TX x TY work-items stages its tile with a one-element halo
 * in local memory. A neighbour beyond the slice's edge is the edge element
 * itself, so the factor 1 on the first and last index gives the one-sided
 * differences; R is the real type of T (complex values part by part).
 */

#define CELL(y, x) (((y) + 1) * (TX + 2) + ((x) + 1))

/* Axis 0 holds blocksPerMatX groups per slice of dim 2, axis 1
   blocksPerMatY per slice of dim 3. */
__kernel void gradient_kernel(__global T *d_grad0, KParam grad0, __global T *d_grad1, KParam grad1,
                              __global const T *d_in, KParam in, int blocksPerMatX,
                              int blocksPerMatY) {
    __local T scratch[(TY + 2) * (TX + 2)];
    const int tx = get_local_id(0), ty = get_local_id(1);
    const long idz = get_group_id(0) / blocksPerMatX;
    const long idw = get_group_id(1) / blocksPerMatY;
    const long xB = (get_group_id(0) - idz * blocksPerMatX) * get_local_size(0);
    const long yB = (get_group_id(1) - idw * blocksPerMatY) * get_local_size(1);
    const long idx = xB + tx, idy = yB + ty;
    const long d0 = in.dims[0], d1 = in.dims[1];
    const bool cond = idx >= d0 || idy >= d1 || idz >= in.dims[2] || idw >= in.dims[3];
    const int xmax = (int)min((long)TX, d0 - xB);
    const int ymax = (int)min((long)TY, d1 - yB);
    const long s0 = in.strides[0];
    const long iIdx =
        in.offset + idw * in.strides[3] + idz * in.strides[2] + idy * in.strides[1] + idx * s0;
    scratch[CELL(ty, tx)] = cond ? (T)(0) : d_in[iIdx];
    barrier(CLK_LOCAL_MEM_FENCE);
    /* Only work-items inside the slice write the halo: one past the edge of
       a partial tile would read the cell that the row's or column's first
       work-item writes as its halo. */
    if (ty == 0 && !cond) {
        scratch[CELL(-1, tx)] = idy == 0 ? scratch[CELL(0, tx)] : d_in[iIdx - in.strides[1]];
        scratch[CELL(ymax, tx)] =
            idy + ymax >= d1 ? scratch[CELL(ymax - 1, tx)] : d_in[iIdx + ymax * in.strides[1]];
    }
    if (tx == 0 && !cond) {
        scratch[CELL(ty, -1)] = idx == 0 ? scratch[CELL(ty, 0)] : d_in[iIdx - s0];
        scratch[CELL(ty, xmax)] =
            idx + xmax >= d0 ? scratch[CELL(ty, xmax - 1)] : d_in[iIdx + xmax * s0];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (cond) return;
    const R xf = (idx == 0 || idx >= d0 - 1) ? (R)1 : (R)0.5;
    const R yf = (idy == 0 || idy >= d1 - 1) ? (R)1 : (R)0.5;
    d_grad0[idw * grad0.strides[3] + idz * grad0.strides[2] + idy * grad0.strides[1] +
            idx * grad0.strides[0]] = xf * (scratch[CELL(ty, tx + 1)] - scratch[CELL(ty, tx - 1)]);
    d_grad1[idw * grad1.strides[3] + idz * grad1.strides[2] + idy * grad1.strides[1] +
            idx * grad1.strides[0]] = yf * (scratch[CELL(ty + 1, tx)] - scratch[CELL(ty - 1, tx)]);
}
