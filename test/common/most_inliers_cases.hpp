// The cases of the RANSAC winner's kernel (kernel::mostInliers), shared by
// the CUDA and OpenCL backend tests: candidates' inlier counts, a background
// of (37 i) mod 100 (or 7 throughout) with peaks set, and per block of
// kHomographyBlock (256) candidates the largest count and its candidate.
// The peaks lie in the upper half of a block's slots (carried down the
// whole tree), at the first and last slots of a block, and at the last
// candidate of a block that holds fewer than 256. Equal counts: at each
// step of the tree a tie keeps the lower slot's entry, so of two equal
// counts that the tree compares the first wins (slot t against t + 128 in
// the first step, the block's first and last slots in the last).
#pragma once

#include <vector>

namespace qltest {

struct MostInliersCase {
    struct Peak {
        unsigned candidate, count;
    };
    const char *what;
    unsigned candidates;
    bool flat;  // every background count 7
    std::vector<Peak> peaks;
    std::vector<unsigned> most, best;

    std::vector<unsigned> counts() const {
        std::vector<unsigned> c(candidates);
        for (unsigned i = 0; i < candidates; ++i) c[i] = flat ? 7u : (37u * i) % 100u;
        for (const Peak &p : peaks) c[p.candidate] = p.count;
        return c;
    }
};

inline std::vector<MostInliersCase> mostInliersCases() {
    return {
        {"a unique best in the upper half, at the first of a block, at the last candidate",
         600,
         false,
         {{200, 500}, {256, 400}, {599, 300}},
         {500, 400, 300},
         {200, 256, 599}},
        {"two equal counts in each block: slots 40 and 168, the first and last, neighbours",
         768,
         false,
         {{40, 500}, {168, 500}, {256, 400}, {511, 400}, {700, 300}, {701, 300}},
         {500, 400, 300},
         {40, 256, 700}},
        {"every count equal", 520, true, {}, {7, 7, 7}, {0, 256, 512}},
    };
}

}  // namespace qltest
