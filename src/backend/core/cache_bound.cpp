#include "cache_bound.hpp"
#include "control_groups.hpp"
#include "util.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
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

}  // namespace

size_t controlGroupLimit(const std::string &membership, const std::string &unified,
                         const std::string &memory) {
    size_t least = 0;
    for (const ControlGroupFolder &group :
         controlGroupFolders(membership, "memory", unified, memory))
        takeLimit(least, readLimitFile(group.path +
                                       (group.unified ? "/memory.max" : "/memory.limit_in_bytes")));
    return least;
}

namespace {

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
