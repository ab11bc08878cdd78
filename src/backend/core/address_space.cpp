/*
 * Reads the soft address-space limit and the current mapping, and turns both into text for an
 * error message.
 */
#include "address_space.hpp"

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace common {

size_t addressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

size_t addressSpaceUsed() {
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    // An unreadable statm counts as 0 bytes used, so the note then shows the whole limit as free.
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    // The first field is the total mapped size in pages, not bytes.
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
    return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::string addressLimitNote() {
    const size_t limit = addressSpaceLimit();
    if (limit == 0) return "";
    const size_t used = addressSpaceUsed();
    // A limit lowered below what is already mapped would wrap the unsigned difference.
    const size_t free = used < limit ? limit - used : 0;
    char note[160];
    std::snprintf(note, sizeof note,
                  "; the process's address-space limit (RLIMIT_AS) is %zu MB, %zu MB of it free",
                  limit >> 20, free >> 20);
    return note;
}

}  // namespace common
