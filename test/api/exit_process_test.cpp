// A program's exit that meets the library at work: a signal handler that
// calls exit while the main thread waits in the library, exit on a thread
// that never calls the library while the main thread or a worker computes,
// and an ordinary exit after a call that failed. Each case runs in a child
// (exit_cases_LIB, built from test/common/exit_cases.cpp beside this
// executable), several times, since each fault met only some runs: the
// child must end in time with the exit's status, no signal, and standard
// output's buffer flushed.
#include "common/child_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

#if defined(QL_BUILD_CUDA_BACKEND)
const char *const kProgram = "exit_cases_qlcuda";
#else
const char *const kProgram = "exit_cases_qlopencl";
#endif

struct ExitCase {
    const char *name;                 // the child's argument
    int code;                         // the exit's status
    std::vector<std::string> output;  // lines the output must hold, in order
    int runs;
};

TEST(ProcessExit, EndsWithTheExitsStatusAndItsOutput) {
    const std::string program = qltest::besideThisProgram(kProgram);
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    const ExitCase cases[] = {
        // The thread-end step waited for a queue whose worker waited for the
        // interrupted main thread (qlopencl: most runs hung for ever).
        {"signal-in-wait", 5, {"computing"}, 20},
        // The main thread's next call was refused, the class interface threw
        // and std::terminate aborted (most runs); the stand-in's workers ran
        // a kernel as the loader unloaded it (some runs).
        {"exit-on-thread", 7, {"computing", "quitting"}, 8},
        // The worker's refusal said the call came from an early handler.
        {"exit-beside-worker", 7, {"computing", "quitting"}, 3},
        // The handlers run, and the one registered after the library's
        // computes, after a call that failed.
        {"failed-call-then-exit", 0, {"computing", "later handler computed", "handler ran"}, 1},
    };
    for (const ExitCase &c : cases) {
        for (int run = 0; run < c.runs; run++) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run + 1));
            const qltest::Ended ended =
                qltest::runBounded(program, {c.name}, {}, std::chrono::seconds(90));
            ASSERT_TRUE(ended.inTime) << "still running after 90 s\n" << ended.output;
            ASSERT_EQ(c.code, ended.code) << ended.output;
            size_t at = 0;
            for (const std::string &line : c.output) {
                at = ended.output.find(line + "\n", at);
                ASSERT_NE(std::string::npos, at) << "no \"" << line << "\" in\n" << ended.output;
            }
        }
    }
}

}  // namespace
