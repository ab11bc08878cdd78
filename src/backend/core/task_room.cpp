#include "task_room.hpp"
#include "control_groups.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace common {

namespace {

// The number at the start of text; kNoTaskLimit when there is none ("max").
unsigned long long leadingNumber(const std::string &text) {
    unsigned long long value = 0;
    std::istringstream in(text);
    if (!(in >> value)) return kNoTaskLimit;
    return value;
}

// a - b, or 0 where b is a or more.
unsigned long long roomUnder(unsigned long long limit, unsigned long long used) {
    return used >= limit ? 0 : limit - used;
}

// Whether the process's user namespace is the system's first one, where a
// user id of 0 is the one the user limit spares.
bool inFirstUserNamespace() {
    unsigned long long inside = 1, outside = 1, count = 0;
    std::istringstream map(fileText("/proc/self/uid_map"));
    return map >> inside >> outside >> count && inside == 0 && outside == 0 &&
           count == 4294967295ull;
}

}  // namespace

unsigned long long sureTaskRoom(const TaskReadings &readings) {
    // Where the system's count cannot be read, neither can much else.
    if (readings.tasks == kNoTaskLimit) return 0;
    unsigned long long room = readings.groupRoom;
    for (const unsigned long long limit : {readings.systemMax, readings.userMax})
        if (limit != kNoTaskLimit) room = std::min(room, roomUnder(limit, readings.tasks));
    return room;
}

unsigned long long controlGroupTaskRoom(const std::string &membership, const std::string &unified,
                                        const std::string &pids) {
    unsigned long long room = kNoTaskLimit;
    for (const ControlGroupFolder &group : controlGroupFolders(membership, "pids", unified, pids)) {
        const unsigned long long limit = leadingNumber(fileText(group.path + "/pids.max"));
        if (limit == kNoTaskLimit) continue;
        // A limit whose count cannot be read leaves no sure room.
        room =
            std::min(room, roomUnder(limit, leadingNumber(fileText(group.path + "/pids.current"))));
    }
    return room;
}

TaskReadings taskReadingsNow() {
    TaskReadings readings;
    // "1.00 0.50 0.25 running/tasks last-pid"
    const std::string load = fileText("/proc/loadavg");
    const size_t slash = load.find('/');
    if (slash != std::string::npos) readings.tasks = leadingNumber(load.substr(slash + 1));
    readings.systemMax = std::min(leadingNumber(fileText("/proc/sys/kernel/threads-max")),
                                  leadingNumber(fileText("/proc/sys/kernel/pid_max")));
    rlimit user{};
    if (getrlimit(RLIMIT_NPROC, &user) == 0 && user.rlim_cur != RLIM_INFINITY &&
        !(getuid() == 0 && inFirstUserNamespace()))
        readings.userMax = user.rlim_cur;
    readings.groupRoom = controlGroupTaskRoom(fileText("/proc/self/cgroup"), "/sys/fs/cgroup",
                                              "/sys/fs/cgroup/pids");
    return readings;
}

}  // namespace common
