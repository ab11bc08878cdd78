/* The colour walk of the mean-shift filter that both libraries' kernels
   share, written in the language CUDA C++ and OpenCL C share. The CUDA
   kernel includes this file, the OpenCL program has it embedded in front of
   its own text, after image/meanshift_defs.cl. Each defines before it:
     QL_MEANSHIFT_FN         the qualifiers of a function of these rules (in
                             CUDA a template over the channel count CH, in
                             OpenCL CH is a build option)
     QL_MEANSHIFT_LOCAL      the address space of the tile
     QL_MEANSHIFT_FMA(a, b, c)  a b + c rounded once
     QL_MEANSHIFT_DIV(a, b)  the single-precision quotient, correctly rounded
     QL_MEANSHIFT_TO_INT(x)  the conversion of a float to int toward zero
     QL_UNROLL, QL_NO_UNROLL loop hints (empty where the language has none)
   All arithmetic is single precision. */
#ifndef QL_MEANSHIFT_RULES_H
#define QL_MEANSHIFT_RULES_H

/* The colour c (CH channels) of the pixel at centre in the tile, whose rows
   are side apart and whose channel planes are plane apart, after at most
   iter steps: each moves the colour to the mean of the colours within
   squared distance cvar of it in the (2 radius + 1)^2 window about the
   pixel. The walk stops when no colour is within the distance or when the
   moved position and the colour change add up to at most 1. */
QL_MEANSHIFT_FN void ql_mean_shift(QL_MEANSHIFT_LOCAL const float *centre, float *c, int side,
                                   int plane, int radius, float cvar, unsigned iter) {
    QL_UNROLL
    for (int k = 0; k < CH; ++k) c[k] = centre[k * plane];
    QL_NO_UNROLL
    for (unsigned it = 0; it < iter; ++it) {
        float sum[CH];
        QL_UNROLL
        for (int k = 0; k < CH; ++k) sum[k] = 0.0f;
        int count = 0, shift_x = 0, shift_y = 0;
        QL_NO_UNROLL
        for (int wj = -radius; wj <= radius; ++wj) {
            QL_MEANSHIFT_LOCAL const float *row = centre + wj * side;
            int hits = 0;
            QL_NO_UNROLL
            for (int wi = -radius; wi <= radius; ++wi) {
                float v[CH];
                float dist = 0.0f;
                QL_UNROLL
                for (int k = 0; k < CH; ++k) {
                    v[k] = row[k * plane + wi];
                    const float diff = c[k] - v[k];
                    dist = QL_MEANSHIFT_FMA(diff, diff, dist);
                }
                if (dist <= cvar) {
                    QL_UNROLL
                    for (int k = 0; k < CH; ++k) sum[k] += v[k];
                    shift_x += wi;
                    ++hits;
                }
            }
            count += hits;
            shift_y += wj * hits;
        }
        if (count == 0) break;
        /* Means by division, not by a reciprocal: n values v sum to n v
           exactly, and (n v) / n is v, where n v times (float)(1 / n) can
           fall just below it (and truncate to v - 1 for integers). */
        const float n = (float)count;
        const int mean_x = QL_MEANSHIFT_TO_INT(QL_MEANSHIFT_DIV((float)shift_x, n) + 0.5f);
        const int mean_y = QL_MEANSHIFT_TO_INT(QL_MEANSHIFT_DIV((float)shift_y, n) + 0.5f);
        float change = 0.0f;
        QL_UNROLL
        for (int k = 0; k < CH; ++k) {
            const float m = QL_MEANSHIFT_DIV(sum[k], n);
            const float diff = m - c[k];
            change = QL_MEANSHIFT_FMA(diff, diff, change);
            c[k] = m;
        }
        const int moved = abs(shift_y - mean_y) + abs(shift_x - mean_x);
        if ((float)moved + change <= 1.0f) break;
    }
}

#endif
