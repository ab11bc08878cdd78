// How many more tasks (threads and processes) this process can surely start
// now, as the limits the system shows cheaply tell, so that what must not
// fail to start a task can be refused beforehand without starting one.
#pragma once

#include <string>

namespace common {

constexpr unsigned long long kNoTaskLimit = ~0ull;

// What a task room is worked out from.
struct TaskReadings {
    // The tasks on the whole system; those of any one user are no more.
    // kNoTaskLimit: not known.
    unsigned long long tasks = kNoTaskLimit;
    // The least of the system's limits on threads and on process ids.
    unsigned long long systemMax = kNoTaskLimit;
    // The user's limit (RLIMIT_NPROC) where it applies to the process.
    unsigned long long userMax = kNoTaskLimit;
    // The least room left in the process's control groups of the pids
    // controller (their counts are exact).
    unsigned long long groupRoom = kNoTaskLimit;
};

// The tasks that can surely still start: the least room under each limit
// that applies, with the user's count bounded by the system's; 0 when that
// is not sure (the user's own count may be at its limit, or the system's
// count is not known). kNoTaskLimit when no limit applies.
unsigned long long sureTaskRoom(const TaskReadings &readings);

// The least room (pids.max less pids.current) of the groups that membership
// (the text of /proc/self/cgroup) names for the pids controller, in the
// unified hierarchy mounted at unified or in the controller's own at pids,
// and of the groups above them; kNoTaskLimit when none has a limit.
unsigned long long controlGroupTaskRoom(const std::string &membership, const std::string &unified,
                                        const std::string &pids);

// The readings of this process now, from a few files of /proc and /sys and
// its limits.
TaskReadings taskReadingsNow();

}  // namespace common
