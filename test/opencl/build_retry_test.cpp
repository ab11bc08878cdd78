// A build that fails with CL_BUILD_PROGRAM_FAILURE is tried again: PoCL's
// kernel cache can fail a build while another process builds the same
// program, and the next attempt succeeds. Other failures, and a build that
// keeps failing, reach the caller.
#include "opencl_test_util.hpp"

#include <kernel/compute_run.hpp>
#include <program.hpp>

#include <boost/compute/exception/program_build_failure.hpp>

#include <gtest/gtest.h>

#include <core/err_common.hpp>

#include <string>

using namespace opencl;
namespace bc = boost::compute;

namespace {

struct RetryCase {
    int failures;  // how many attempts throw before one succeeds
    cl_int code;   // the code those attempts throw
    bool succeeds;
    int attempts;  // how many times the build runs
};

}  // namespace

TEST(BuildRetry, RetriesOnlyBuildFailuresAndStops) {
    const RetryCase cases[] = {
        {0, CL_BUILD_PROGRAM_FAILURE, true, 1},
        {1, CL_BUILD_PROGRAM_FAILURE, true, 2},
        {buildAttempts - 1, CL_BUILD_PROGRAM_FAILURE, true, buildAttempts},
        {buildAttempts, CL_BUILD_PROGRAM_FAILURE, false, buildAttempts},
        {100, CL_BUILD_PROGRAM_FAILURE, false, buildAttempts},
        {1, CL_INVALID_BUILD_OPTIONS, false, 1},
        {1, CL_OUT_OF_HOST_MEMORY, false, 1},
    };
    for (const RetryCase &c : cases) {
        const std::string what =
            std::to_string(c.failures) + " failures of code " + std::to_string(c.code);
        int runs = 0;
        auto build = [&] {
            if (runs++ < c.failures) throw cl::Error(c.code, "clBuildProgram");
        };
        auto codeOf = [](const cl::Error &err) { return err.err(); };
        if (c.succeeds) {
            EXPECT_NO_THROW(retryBuildFailures<cl::Error>(build, codeOf)) << what;
        } else {
            try {
                retryBuildFailures<cl::Error>(build, codeOf);
                ADD_FAILURE() << what << ": no error";
            } catch (const cl::Error &err) {
                EXPECT_EQ(c.code, err.err()) << what;
            }
        }
        EXPECT_EQ(c.attempts, runs) << what;
    }
}

TEST(BuildRetry, DeviceLibraryWorkRunsAgainAfterAFailedBuild) {
    int runs = 0;
    kernel::runCompute([&](bc::command_queue &) {
        if (runs++ == 0) throw bc::program_build_failure(CL_BUILD_PROGRAM_FAILURE, "");
    });
    EXPECT_EQ(2, runs);

    // A program that never builds is reported as an internal error with the
    // device library's text, after the last attempt.
    runs = 0;
    try {
        kernel::runCompute([&](bc::command_queue &) {
            runs++;
            throw bc::program_build_failure(CL_BUILD_PROGRAM_FAILURE, "log");
        });
        ADD_FAILURE() << "no error";
    } catch (const common::QlError &err) {
        EXPECT_EQ(QL_ERR_INTERNAL, err.errorCode());
        EXPECT_NE(std::string::npos, std::string(err.what()).find("Build Program Failure"));
    }
    EXPECT_EQ(buildAttempts, runs);
}
