#include "cache_bound.hpp"
#include "util.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

namespace common {

namespace {

constexpr size_t kMiB = size_t(1) << 20;
constexpr size_t kFloor = 256 * kMiB;

// Values from here up, such as a control group's "no limit" of 2^63 less a
// page, mean none.
constexpr unsigned long long kNoLimit = 1ULL << 60;

// Keeps in `least` the smaller of it and value, where value is a limit (0
// means none).
void takeLimit(size_t &least, unsigned long long value) {
    if (value == 0 || value >= kNoLimit) return;
    const size_t limit = static_cast<size_t>(value);
    if (least == 0 || limit < least) least = limit;
}

// The number in file, or 0 when it cannot be read or is "max".
unsigned long long readLimitFile(const std::string &file) {
    std::ifstream in(file);
    unsigned long long value = 0;
    if (!(in >> value)) return 0;
    return value;
}

// The memory limits of the control group at `path` (as /proc/self/cgroup
// names it) and of every group above it, read from the hierarchy mounted at
// root from files called name. A group namespace shows a process its own
// group as the root, so the root's own file is read too.
void takeGroupLimits(size_t &least, const std::string &root, std::string path, const char *name) {
    while (true) {
        takeLimit(least, readLimitFile(root + path + "/" + name));
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.empty()) break;
        path.erase(slash);
    }
}

}  // namespace

size_t controlGroupLimit(const std::string &membership, const std::string &unified,
                         const std::string &memory) {
    size_t least = 0;
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path; the unified hierarchy has id 0 and
        // no controllers.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (id == "0" && controllers.empty())
            takeGroupLimits(least, unified, path, "memory.max");
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            takeGroupLimits(least, memory, path, "memory.limit_in_bytes");
    }
    return least;
}

namespace {

std::string fileText(const char *file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void takeResourceLimit(size_t &least, int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    takeLimit(least, static_cast<unsigned long long>(limit.rlim_cur));
}

}  // namespace

size_t cacheBoundFor(size_t usable) {
    if (usable == 0) return kFloor;
    return std::max(usable / 16, std::min(kFloor, usable / 4));
}

size_t usableHostMemory() {
    size_t least = 0;
    takeLimit(least, physicalHostMemory());
    takeLimit(least, controlGroupLimit(fileText("/proc/self/cgroup"), "/sys/fs/cgroup",
                                       "/sys/fs/cgroup/memory"));
    takeResourceLimit(least, RLIMIT_AS);
    takeResourceLimit(least, RLIMIT_DATA);
    return least;
}

size_t defaultCacheBound() { return cacheBoundFor(usableHostMemory()); }

}  // namespace common
