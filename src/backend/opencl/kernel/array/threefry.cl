/*
 * The 16-round Threefry-2x32 generator of the library's random numbers
 * (with IS_64 the 16-round Threefry-2x64), put in front of the random
 * program and of the programs that draw the library's numbers in their own
 * launches, and the place of each value in a launch of the random program
 * (see random.cl): launchWord gives the word that such a launch puts at a
 * position, so that a kernel that draws its own values gets the very bits
 * of the random program's.
 */
#ifdef IS_64
typedef ulong word;
#define PARITY 0x1BD11BDAA9FC1A22UL
#define WORD_BITS 64
__constant uint rotations[8] = {16, 42, 12, 31, 16, 32, 24, 21};
#else
typedef uint word;
#define PARITY 0x1BD11BDAU
#define WORD_BITS 32
__constant uint rotations[8] = {13, 15, 26, 6, 17, 29, 16, 24};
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

/* The word at position t of a launch of the random program with the
   arguments counter, lo and hi, in groups of `group` work-items that each
   take perItem values: evaluation m of work-item l of group g puts its two
   words at g group perItem + l + 2 m group and group positions further. */
static word launchWord(uint t, uint counter, uint lo, uint hi, uint group, uint perItem) {
    const uint g = t / (group * perItem), within = t % (group * perItem);
    const uint l = within % group, q = within / group;
    const word key[2] = {group * g * perItem + l, lo};
    word ctr[2] = {counter, hi};
    ctr[0] += q / 2;
    word w[2];
    threefry(ctr, key, w);
    return w[q % 2];
}
