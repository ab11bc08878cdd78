// A plugin host that unloads the library and loads it again: the program
// reload_cycles_LIB (test/common/reload_cycles.c), built beside this test
// executable, runs the cycles in a process of its own.
#include <gtest/gtest.h>
#include "common/child_process.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

#if defined(QL_BUILD_CUDA_BACKEND)
const char *const kProgram = "reload_cycles_qlcuda";
#else
const char *const kProgram = "reload_cycles_qlopencl";
#endif

// Runs the program with args and the environment of this process plus
// extra; its exit code (128 + the signal for a signal) and its output.
int run(const std::string &program, const std::vector<std::string> &args,
        const std::vector<std::string> &extra, std::string &output) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (char **e = environ; *e; e++) envp.push_back(*e);
    for (const std::string &e : extra) envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(got));
    close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Twenty cycles of dlopen, a product, a sum, an FFT and a sort on a worker
// thread, and dlclose: none crashes or fails, and the last ten leave the
// resident memory within 8 MiB of where the first ten left it. A load that
// is not undone shows as 1.5 to 5 MB a cycle; the kept library settles by
// at most about 2 MB over those ten. The child's heap has one arena, so that
// each cycle's new worker thread adds none.
TEST(Reload, UnloadingAndLoadingAgainNeitherCrashesNorGrows) {
    const std::string program = qltest::besideThisProgram(kProgram);
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    std::string output;
    EXPECT_EQ(0, run(program, {"10", "20", "8192"}, {"MALLOC_ARENA_MAX=1"}, output)) << output;
}

}  // namespace
