/*
 * The helpers of the CPU line programs whose places chain their totals
 * through one launch (the scans of scan_lines.cl): each place publishes its
 * fold, then its total, in state[k] (0 nothing, 1 the fold, 2 also the
 * total; zero before the launch), and a place looks back at the places
 * before it for the nearest published total. The last place to finish
 * clears the states for the next launch (leaveChain).
 */

/* The end of a place's work in a launch of `items` places whose states,
   ticket counter (state[items]) and this count of places done
   (state[items + 1]) must be zero when the next launch starts: the last
   place done, after which no place reads or writes a state, clears them. */
void leaveChain(global int *state, long items) {
    if (!lastToCount(state + items + 1, items)) return;
    for (long k = 0; k < items + 1; k++) atomic_xchg(state + k, 0);
}

/* Atomic reads of the state order the reads of fold and total after them;
   the atomic writes order the writes before them. */
int stateOf(global int *state, long k) { return atomic_or(state + k, 0); }

/* The polls of a place's state before its fold is formed again. */
#define PATIENCE 4096

/* Waits a while for place k to publish at least its fold; 0 when it has
   not. */
int awaitFold(global int *state, long k) {
    for (int i = 0; i < PATIENCE; i++) {
        const int s = stateOf(state, k);
        if (s != 0) return s;
    }
    return 0;
}
