// Helpers of the tests whose cases run in child processes (EXPECT_EXIT with
// the threadsafe style): a check that ends the child with its number, the
// child's resident memory, the path of a helper program built beside the
// test's, and a run of a program with a bound on its time.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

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

// How a program run by runBounded ended.
struct Ended {
    bool inTime = false;
    int code = -1;       // the exit code, 128 + the signal for a signal
    std::string output;  // standard output and standard error, interleaved
};

// Runs program with args and this process's environment, the settings of
// extra ("NAME=value") replacing those it names; kills it once bound has
// passed.
inline Ended runBounded(const std::string &program, const std::vector<std::string> &args,
                        const std::vector<std::string> &extra, std::chrono::seconds bound) {
    Ended ended;
    char outputPath[] = "/tmp/ql_child_output_XXXXXX";
    const int output = mkstemp(outputPath);
    if (output < 0) return ended;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : extra) envp.push_back(const_cast<char *>(e.c_str()));
    for (char **e = environ; *e; e++) {
        bool replaced = false;
        for (const std::string &x : extra)
            replaced = replaced || std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0;
        if (!replaced) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output);
    if (spawned == 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        pid_t waited = 0;
        while ((waited = waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended.inTime = waited == child;
        if (!ended.inTime) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    ended.output = text.str();
    unlink(outputPath);
    return ended;
}

}  // namespace qltest
