// A process that the OpenCL compiler ends with exit() from inside the build
// of a kernel (its fatal-error path: an output file it cannot write) ends,
// after the library has run an FFT, a product or a sort: the exit steps and
// the device libraries' caches would otherwise wait for ever on the locks
// the build holds. The child, exit_in_build_child, runs with the shim
// exit_in_build_shim.so preloaded (both built beside this executable),
// which calls exit(1) when the compiler opens its preprocessed source; the
// program store and the runtime's kernel cache are off in the child, so that
// its kernels are built from source. The child inherits the kernel forms of
// this process (the CI stage of GPU forms sets them).
#include <gtest/gtest.h>
#include "common/child_process.hpp"

#include <array>
#include <cerrno>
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

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Ended {
    bool inTime = false;
    int code = -1;  // the exit code, 128 + the signal for a signal
    std::string output;
};

// Runs program with arg and this process's environment, the settings of
// extra replacing those it names; kills it once bound has passed.
Ended runBounded(const std::string &program, const std::string &arg,
                 const std::vector<std::string> &extra, std::chrono::seconds bound) {
    Ended ended;
    char outputPath[] = "/tmp/ql_exit_in_build_XXXXXX";
    const int output = mkstemp(outputPath);
    if (output < 0) return ended;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    std::vector<char *> argv{const_cast<char *>(program.c_str()), const_cast<char *>(arg.c_str()),
                             nullptr};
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

// The child ends with the status the compiler's exit gave, 1, well within
// the bound (a few seconds; it hung for ever before), and prints nothing
// (no warning of a device library torn down halfway) after each library.
TEST(ExitInsideBuild, EndsTheProcessAfterEachDeviceLibrary) {
    if (kSanitized) GTEST_SKIP() << "the preloaded shim would come before the sanitizer's runtime";
    const std::string program = qltest::besideThisProgram("exit_in_build_child");
    const std::string shim = qltest::besideThisProgram("exit_in_build_shim.so");
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    ASSERT_EQ(0, access(shim.c_str(), R_OK)) << shim;
    const std::vector<std::string> environment{"LD_PRELOAD=" + shim, "QL_OPENCL_PROGRAM_CACHE=0",
                                               "POCL_KERNEL_CACHE=0"};
    for (const char *call : {"fft", "product", "sort"}) {
        const Ended ended = runBounded(program, call, environment, std::chrono::seconds(120));
        EXPECT_TRUE(ended.inTime) << call << ": still running after 120 s\n" << ended.output;
        EXPECT_EQ(1, ended.code) << call << '\n' << ended.output;
        EXPECT_EQ("", ended.output) << call;
    }
}

}  // namespace
