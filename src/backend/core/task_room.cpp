#include "task_room.hpp"
#include "control_groups.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
    if (readings.tasks == kNoTaskLimit || readings.groupRoomUnknown) return 0;
    unsigned long long room = readings.groupRoom;
    if (readings.systemMax != kNoTaskLimit)
        room = std::min(room, roomUnder(readings.systemMax, readings.tasks));
    if (readings.userMax != kNoTaskLimit)
        room = std::min(room,
                        roomUnder(readings.userMax, std::min(readings.tasks, readings.userTasks)));
    return room;
}

GroupTaskRoom controlGroupTaskRoom(const std::string &membership, const std::string &unified,
                                   const std::string &pids, unsigned long long ownTasks) {
    GroupTaskRoom found;
    for (const ControlGroupFolder &group : controlGroupFolders(membership, "pids", unified, pids)) {
        const std::string limitText = fileText(group.path + "/pids.max");
        const bool root = group.path == unified || group.path == pids;
        if (root && !limitText.empty()) found.unknown = true;
        const unsigned long long limit = leadingNumber(limitText);
        if (limit == kNoTaskLimit) continue;
        const unsigned long long count = leadingNumber(fileText(group.path + "/pids.current"));
        if (count == kNoTaskLimit) {
            found.unknown = true;
            continue;
        }
        const unsigned long long others = roomUnder(count, ownTasks);
        found.room = std::min(
            found.room, roomUnder(roomUnder(limit, count), std::min(others, kSharedTaskMargin)));
    }
    return found;
}

namespace {

// The real user and the threads of the process whose status text is status
// ("Uid:\t1000\t1000\t1000\t1000\n", "Threads:\t4\n"); false when it
// shows neither.
bool statusUserAndThreads(const char *status, uid_t *user, unsigned long long *threads) {
    const char *uid = std::strstr(status, "\nUid:");
    const char *count = std::strstr(status, "\nThreads:");
    if (uid == nullptr || count == nullptr) return false;
    char *end = nullptr;
    const unsigned long id = std::strtoul(uid + 5, &end, 10);
    if (end == uid + 5) return false;
    const unsigned long long n = std::strtoull(count + 9, &end, 10);
    if (end == count + 9) return false;
    *user = static_cast<uid_t>(id);
    *threads = n;
    return true;
}

}  // namespace

unsigned long long userTaskBound(uid_t user, const std::string &proc,
                                 unsigned long long systemTasks) {
    if (systemTasks == kNoTaskLimit) return kNoTaskLimit;
    DIR *dir = opendir(proc.c_str());
    if (dir == nullptr) return kNoTaskLimit;
    unsigned long long mine = 0, seen = 0;
    char status[4096];
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string file = proc + "/" + entry->d_name + "/status";
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // ended since it was listed
        const ssize_t got = read(fd, status + 1, sizeof status - 2);
        close(fd);
        if (got <= 0) continue;
        status[0] = '\n';
        status[got + 1] = '\0';
        uid_t owner = 0;
        unsigned long long threads = 0;
        if (!statusUserAndThreads(status, &owner, &threads)) continue;
        seen += threads;
        if (owner == user) mine += threads;
    }
    closedir(dir);
    return mine + roomUnder(systemTasks, seen);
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
    // The system's count bounds the user's; where that leaves less than
    // plenty under the user's limit, the user's tasks are counted, which
    // reads every process's status (a few milliseconds): worth it where the
    // count leaves plenty, which a look keeps for a while. For a second
    // after a count that left less, none is taken (a thread tells more
    // cheaply).
    if (readings.userMax != kNoTaskLimit && readings.tasks != kNoTaskLimit &&
        roomUnder(readings.userMax, readings.tasks) < kPlentyOfTasks) {
        static std::atomic<long long> scarceCountAt{std::numeric_limits<long long>::min() / 2};
        const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        if (now - scarceCountAt.load(std::memory_order_relaxed) >= 1000) {
            const unsigned long long counted = userTaskBound(getuid(), "/proc", readings.tasks);
            // Tasks started while the folders were read are in a count taken
            // after.
            const std::string after = fileText("/proc/loadavg");
            const size_t slash = after.find('/');
            const unsigned long long tasksAfter =
                slash == std::string::npos ? kNoTaskLimit : leadingNumber(after.substr(slash + 1));
            if (counted != kNoTaskLimit && tasksAfter != kNoTaskLimit)
                readings.userTasks = counted + roomUnder(tasksAfter, readings.tasks);
            if (roomUnder(readings.userMax, readings.userTasks) < kPlentyOfTasks)
                scarceCountAt.store(now, std::memory_order_relaxed);
        }
    }
    struct stat ownTasks {};
    // The folder of the process's threads has two links and one for each.
    const unsigned long long own = stat("/proc/self/task", &ownTasks) == 0 && ownTasks.st_nlink > 2
                                       ? ownTasks.st_nlink - 2
                                       : 0;
    const GroupTaskRoom groups = controlGroupTaskRoom(fileText("/proc/self/cgroup"),
                                                      "/sys/fs/cgroup", "/sys/fs/cgroup/pids", own);
    readings.groupRoom = groups.room;
    readings.groupRoomUnknown = groups.unknown;
    return readings;
}

}  // namespace common
