// Runs a helper program in a process of its own with a bound on its time:
// its exit code and its output (standard output and error together), for the
// tests whose case is a whole program (plugin hosts, programs that load the
// library themselves).
#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qltest {

struct BoundedRun {
    bool inTime = false;  // it ended before the bound (else it was killed)
    int code = -1;        // the exit code, 128 + the signal for a signal
    std::string output;
};

// Runs program with args and this process's environment, the settings of
// extra ("NAME=VALUE") replacing those they name; kills it once bound has
// passed.
inline BoundedRun runBounded(const std::string &program, const std::vector<std::string> &args,
                             const std::vector<std::string> &extra, std::chrono::seconds bound) {
    BoundedRun ended;
    char outputPath[] = "/tmp/ql_bounded_run_XXXXXX";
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
