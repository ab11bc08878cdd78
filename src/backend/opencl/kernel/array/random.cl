/*
 * Counter-based random numbers: the 16-round Threefry-2x32 generator (with
 * IS_64 the 16-round Threefry-2x64). Work-item l of group g evaluates the
 * generator repeat / 2 times on the key (t, lo) with t = L * g * repeat + l
 * and the counters (counter + m, hi), m = 0, 1, ...; evaluation m gives the
 * values at t + 2mL and t + 2mL + L. Defines: T, repeat, GROUP (L, the
 * group size of that layout), one of randu, randn and randi, IS_64 (64-bit
 * words, double values), IS_BOOL (0 or 1).
 */
#ifdef IS_64
typedef ulong word;
#define PARITY 0x1BD11BDAA9FC1A22UL
#define WORD_BITS 64
__constant uint rotations[8] = {16, 42, 12, 31, 16, 32, 24, 21};
typedef double real;
#define PI M_PI
#define INV_WORD 5.421010862427522170037264e-20
#else
typedef uint word;
#define PARITY 0x1BD11BDAU
#define WORD_BITS 32
__constant uint rotations[8] = {13, 15, 26, 6, 17, 29, 16, 24};
typedef float real;
#define PI M_PI_F
#define INV_WORD 2.3283064365386963e-10f
#endif

/* The library's rotation: a compiler turns the two shifts that make it into
   a funnel-shift instruction, which the race checker's simulator cannot
   load for 32-bit words; the library's call it runs itself. */
static word rotl(word x, uint r) { return rotate(x, (word)r); }

static void threefry(const word ctr[2], const word key[2], word out[2]) {
    const word ks[3] = {key[0], key[1], PARITY ^ key[0] ^ key[1]};
    word x0 = ctr[0] + ks[0];
    word x1 = ctr[1] + ks[1];
    for (uint r = 0; r < 16; r++) {
        x0 += x1;
        x1 = rotl(x1, rotations[r % 8]);
        x1 ^= x0;
        if (r % 4 == 3) {
            const uint s = r / 4 + 1;
            x0 += ks[s % 3];
            x1 += ks[(s + 1) % 3] + s;
        }
    }
    out[0] = x0;
    out[1] = x1;
}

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
