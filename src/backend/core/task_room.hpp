// How many more tasks (threads and processes) this process can surely start
// now, as the limits the system shows cheaply tell, so that what must not
// fail to start a task can be refused beforehand without starting one.
#pragma once

#include <string>

#include <sys/types.h>

namespace common {

constexpr unsigned long long kNoTaskLimit = ~0ull;

// The room a look finds under a control group's limit is kept for tasks of
// the group's other processes as well, this many at most: they take and
// free tasks between the look and the task it was taken for (PoCL starts
// its linker up to a build's time later), and a task that then cannot start
// ends the process. A group whose tasks are all this process's keeps none.
constexpr unsigned long long kSharedTaskMargin = 16;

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
    // controller (their counts are exact), less the margin kept for the
    // tasks of their other processes (kSharedTaskMargin).
    unsigned long long groupRoom = kNoTaskLimit;
    // Whether the groups' room is not known: a group's count cannot be
    // read, or a group above those the process can see may have a limit.
    bool groupRoomUnknown = false;
    // The user's tasks at most, where a count of them was taken
    // (userTaskBound); kNoTaskLimit when none was.
    unsigned long long userTasks = kNoTaskLimit;
};

// The tasks that can surely still start: the least room under each limit
// that applies, with the user's count bounded by userTasks where it was
// counted and by the system's count otherwise; 0 when that is not sure
// (the user's own count may be at its limit, the system's count is not
// known, or the groups' room is not). kNoTaskLimit when no limit applies.
unsigned long long sureTaskRoom(const TaskReadings &readings);

// The room under the limits of the process's control groups of the pids
// controller.
struct GroupTaskRoom {
    unsigned long long room = kNoTaskLimit;
    bool unknown = false;  // as TaskReadings::groupRoomUnknown
};

// The least room (pids.max less pids.current, less the margin kept for
// tasks of other processes than the ownTasks of this one) of the groups
// that membership (the text of /proc/self/cgroup) names for the pids
// controller, in the unified hierarchy mounted at unified or in the
// controller's own at pids, and of the groups above them; kNoTaskLimit when
// none has a limit. The root of a hierarchy has no limit files: where the
// folder a process sees as its hierarchy's root has them, the process is in
// a control-group namespace (a container's), its root is a group of its
// own, and the groups above it, whose limits it cannot see, may have them:
// the room is then unknown.
GroupTaskRoom controlGroupTaskRoom(const std::string &membership, const std::string &unified,
                                   const std::string &pids, unsigned long long ownTasks);

// The tasks of the user whose real id is user at most, counted in the
// process folders under proc (the threads of each process whose real user
// it is), with every task of the system's count (systemTasks) that the
// folders do not show taken for one of the user's: a process of another
// pid namespace is not shown and may be the user's. kNoTaskLimit when the
// folders cannot be read or the system's count is not known.
unsigned long long userTaskBound(uid_t user, const std::string &proc,
                                 unsigned long long systemTasks);

// The readings of this process now, from a few files of /proc and /sys and
// its limits; the user's tasks are counted (userTaskBound) only where the
// system's count bounds them too loosely to leave plenty (kPlentyOfTasks)
// under the user's limit, and not for a second after a count that left
// less than plenty.
TaskReadings taskReadingsNow();

// Room for this many tasks lasts a while: no system starts hundreds of
// tasks in a few milliseconds.
constexpr unsigned long long kPlentyOfTasks = 256;

}  // namespace common
