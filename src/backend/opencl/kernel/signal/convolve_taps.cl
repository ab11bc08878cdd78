/*
 * The tap arithmetic both convolution programs (convolve.cl and
 * convolve_separable.cl, embedded after this text) share: sums in accType,
 * complex values multiplying as complex numbers (CPLX), integer outputs
 * converting with STORE (the saturating conversion toward zero of T, the
 * identity otherwise), and the CPU form's runs of RUN outputs, summed tap
 * by tap so that the loop over a run vectorises. Ti is the signal's
 * element type, T when the program does not say otherwise.
 */
#ifndef STORE
#define STORE(v) (v)
#endif
#ifndef Ti
#define Ti T
#endif

#if CPLX
accType addTap(accType acc, accType tap, accType v) {
    accType p;
    p.x = tap.x * v.x - tap.y * v.y;
    p.y = fma(tap.y, v.x, tap.x * v.y);
    return acc + p;
}
#else
accType addTap(accType acc, accType tap, accType v) { return fma(tap, v, acc); }
#endif

#define RUN 64

/* Adds tap times the signal at positions at to at + RUN - 1 of line (stride
   s0, zero outside 0 to d0 - 1 and everywhere when row is false) to the run
   acc; inside says that every position lies in the line and row holds, so
   that the bounds tests can go. */
void addRunTap(accType *acc, accType tap, __global const Ti *line, dim_t at, dim_t d0, dim_t s0,
               bool row, bool inside) {
    if (inside) {
        for (int k = 0; k < RUN; k++)
            acc[k] = addTap(acc[k], tap, CONVERT_ACC(line[(at + k) * s0]));
    } else {
        for (int k = 0; k < RUN; k++) {
            const dim_t i = at + k;
            const Ti v = (row && i >= 0 && i < d0) ? line[i * s0] : (Ti)(0);
            acc[k] = addTap(acc[k], tap, CONVERT_ACC(v));
        }
    }
}
