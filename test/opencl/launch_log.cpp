// With QL_TEST_LAUNCH_LOG naming a file, the OpenCL test binary appends to
// it, after each test, the names of the kernels the library launched during
// the test, one a line and each once. The race stage of scripts/test.sh
// keeps one such file per group and form, and scripts/forms_table.py checks
// the table of kernel forms in docs/architecture.md against them.
#include <kernel/launch.hpp>

#include <core/util.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class LaunchLog : public ::testing::EmptyTestEventListener {
    std::string path_;
    std::size_t seen_ = 0;

  public:
    explicit LaunchLog(std::string path) : path_(std::move(path)) {}

    void OnTestStart(const ::testing::TestInfo &) override {
        opencl::kernel::recordLaunchesForTesting(true);
        seen_ = opencl::kernel::launchesForTesting().size();
    }

    // The test of the form switch runs each form on purpose, whatever the
    // run's forms: its launches are left out.
    void OnTestEnd(const ::testing::TestInfo &test) override {
        if (std::string(test.test_suite_name()) == "OpenCLEnvironment") return;
        const std::vector<std::string> all = opencl::kernel::launchesForTesting();
        const std::set<std::string> names(all.begin() + std::ptrdiff_t(seen_), all.end());
        std::ofstream out(path_, std::ios::app);
        for (const std::string &name : names) out << name << "\n";
    }
};

const bool registered = [] {
    const std::string path = common::readEnvironment("QL_TEST_LAUNCH_LOG");
    if (!path.empty()) ::testing::UnitTest::GetInstance()->listeners().Append(new LaunchLog(path));
    return true;
}();

}  // namespace
