// Helpers of the tests whose cases run in child processes (EXPECT_EXIT with
// the threadsafe style): a check that ends the child with its number, the
// child's resident memory, and the path of a helper program built beside the
// test's.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

namespace qltest {

// Exits with number after printing what was seen, unless ok.
inline void childCheck(bool ok, int number, const std::string &seen) {
    if (ok) return;
    std::fprintf(stderr, "check %d failed on:\n%s\n", number, seen.c_str());
    std::fflush(stderr);
    _exit(number);
}

// The process's address space in bytes (/proc/self/statm); 0 if unread.
inline size_t addressSpace() {
    unsigned long pages = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
    return static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The process's resident memory in bytes (/proc/self/statm); 0 if unread.
inline size_t residentBytes() {
    long pages = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The most resident memory the process has had in bytes (VmHWM of
// /proc/self/status); 0 if unread.
inline size_t peakResidentBytes() {
    FILE *status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    char line[256];
    size_t kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1) break;
    std::fclose(status);
    return kib * 1024;
}

// The path of the file name in the folder of the running executable, where
// the build puts the tests' helper programs and libraries.
inline std::string besideThisProgram(const char *name) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, length > 0 ? size_t(length) : 0);
    return path.substr(0, path.find_last_of('/') + 1) + name;
}

}  // namespace qltest
