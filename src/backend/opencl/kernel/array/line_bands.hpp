// How the CPU-device kernels that walk lines (reductions and scans along a
// dimension, where) share a line among work-items: a line of n positions
// is cut into bands of consecutive positions only when the lines alone
// (`items` work-items) leave the device idle. Each band keeps at least
// kMinBand positions, so that a band's own start-up and the pass that
// joins the bands stay small beside its walk.
#pragma once

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace opencl {

namespace kernel {

// The places of the work-items of the line programs (line_places.cl), put
// in front of each of them.
inline ProgramSource linePlacesSource() {
    return {kernel_src::line_places_cl, kernel_src::line_places_cl_len};
}

// The compensated running sums of the line programs (compensated_sum.cl).
inline ProgramSource compensatedSumSource() {
    return {kernel_src::compensated_sum_cl, kernel_src::compensated_sum_cl_len};
}

// The publishing and looking back of the line programs whose places chain
// their totals through one launch (line_chain.cl).
inline ProgramSource lineChainSource() {
    return {kernel_src::line_chain_cl, kernel_src::line_chain_cl_len};
}

struct LineBands {
    std::int64_t band;   // positions of each band (the last may be shorter)
    std::int64_t count;  // bands of a line; 1 leaves the lines whole
};

constexpr std::int64_t kMinBand = 64;

// The work-items that keep the active device busy: eight per compute unit,
// so that the units that finish early find more work.
inline std::int64_t busyItems() {
    const unsigned units = deviceAt(-1).getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>();
    return 8 * std::int64_t(std::max(1u, units));
}

// busy: the work-items that keep the device busy; minBand: the fewest
// positions a band may have.
inline LineBands lineBands(std::int64_t n, std::int64_t items, std::int64_t busy,
                           std::int64_t minBand = kMinBand) {
    LineBands b{std::max<std::int64_t>(n, 1), 1};
    if (items >= busy || n <= minBand) return b;
    const std::int64_t want = std::min((busy + items - 1) / items, (n + minBand - 1) / minBand);
    if (want <= 1) return b;
    b.band = (n + want - 1) / want;
    b.count = (n + b.band - 1) / b.band;
    return b;
}

// A one-dimensional launch over `items` work-items: groups of a power of
// two up to 64 items, small enough that every compute unit gets groups of
// its own; the range is rounded up to whole groups and the kernels return
// for the items past the last.
struct LineLaunch {
    std::size_t global;
    std::size_t local;
};

// Tests: every lineLaunch takes work-groups of `items` work-items (a power
// of two up to 64) whatever the work, so that a checker of the accesses of
// one work-group sees the work-items of a small input side by side; 0
// restores the choice above.
void setLineGroupForTesting(std::size_t items);
std::size_t lineGroupForTesting();

// Tests: with rounds above 0, the programs that join published parts with
// lastToCount and ask for it (the homography program's RANSAC estimate) are
// built with HOLD_AFTER_COUNT=rounds, so that a place that counts itself in
// before the last waits a while before it goes on; 0 (the default) builds
// them as they run in use.
void setHoldAfterCountForTesting(unsigned rounds);
unsigned holdAfterCountForTesting();

inline LineLaunch lineLaunch(std::int64_t items, std::int64_t busy) {
    std::size_t local = lineGroupForTesting();
    if (local == 0) {
        local = 1;
        while (local < 64 && std::int64_t(local) * 2 * busy <= items) local *= 2;
    }
    const std::size_t global = (std::size_t(items) + local - 1) / local * local;
    return {global, local};
}

}  // namespace kernel
}  // namespace opencl
