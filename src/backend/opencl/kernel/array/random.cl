/*
 * Counter-based random numbers: the 16-round Threefry-2x32 generator (with
 * IS_64 the 16-round Threefry-2x64, both in threefry.cl, which the program
 * has in front of this text). Work-item l of group g evaluates the
 * generator repeat / 2 times on the key (t, lo) with t = L * g * repeat + l
 * and the counters (counter + m, hi), m = 0, 1, ...; evaluation m gives the
 * values at t + 2mL and t + 2mL + L. Defines: T, repeat, GROUP (L, the
 * group size of that layout), one of randu, randn and randi, IS_64 (64-bit
 * words, double values), IS_BOOL (0 or 1).
 */
#ifdef IS_64
typedef double real;
#define PI M_PI
#define INV_WORD 5.421010862427522170037264e-20
#else
typedef float real;
#define PI M_PI_F
#define INV_WORD 2.3283064365386963e-10f
#endif

/* A word as a value in [0, 1]. */
static real unitClosed(word w) { return (real)w * INV_WORD; }
/* A word as a value in (0, 1], so that its logarithm is finite. */
static real unitPositive(word w) { return ((real)w + (real)1) * INV_WORD; }

#if defined(randu)
static void generate(T *one, T *two, const word w[2]) {
#ifdef IS_BOOL
    *one = unitClosed(w[0]) > 0.5f ? 1 : 0;
    *two = unitClosed(w[1]) > 0.5f ? 1 : 0;
#else
    *one = unitClosed(w[0]);
    *two = unitClosed(w[1]);
#endif
}
#elif defined(randi)
static void generate(T *one, T *two, const word w[2]) {
    *one = (T)w[0];
    *two = (T)w[1];
}
#elif defined(randn)
/* Box-Muller: the first uniform lies in (0, 1], so the radius is finite. */
static void generate(T *one, T *two, const word w[2]) {
    const real r = sqrt(-2 * log(unitPositive(w[0])));
    const real theta = 2 * PI * unitClosed(w[1]);
    *one = r * sin(theta);
    *two = r * cos(theta);
}
#endif

__kernel void random(__global T *output, unsigned numel, unsigned counter, unsigned lo,
                     unsigned hi) {
    const unsigned L = get_local_size(0);
    const unsigned g = get_group_id(0);
    unsigned t = L * g * repeat + get_local_id(0);
    const word key[2] = {t, lo};
    word ctr[2] = {counter, hi};
    const bool last = g == get_num_groups(0) - 1;
    for (int m = 0; m < repeat / 2; m++) {
        word w[2];
        threefry(ctr, key, w);
        T one, two;
        generate(&one, &two, w);
        ctr[0] += 1;
        if (!last || t < numel) output[t] = one;
        if (!last || t + L < numel) output[t + L] = two;
        t += 2 * L;
    }
}

/* The CPU form: a work-item per evaluation of the generator, evaluation m of
   work-item l of group g of the layout above being work-item
   (g repeat / 2 + m) GROUP + l, with the same key, counter and places, so
   that a few thousand values spread over the device's threads where the
   layout's groups would give them to one. The work-items past the last
   value write nothing. */
__kernel void randomEach(__global T *output, unsigned numel, unsigned counter, unsigned lo,
                         unsigned hi) {
    const unsigned e = get_global_id(0);
    const unsigned l = e % GROUP, run = e / GROUP;
    const unsigned m = run % (repeat / 2), g = run / (repeat / 2);
    const unsigned first = GROUP * g * repeat + l;
    const unsigned t = first + 2 * GROUP * m;
    if (t >= numel) return;
    const word key[2] = {first, lo};
    word ctr[2] = {counter, hi};
    ctr[0] += m;
    word w[2];
    threefry(ctr, key, w);
    T one, two;
    generate(&one, &two, w);
    output[t] = one;
    if (t + GROUP < numel) output[t + GROUP] = two;
}
