// The launchers' program cache under host threads: a program whose build is
// held back holds up no other program's build, and a failed build reaches
// every thread that waited for it and is built again by the next call. The
// builds are held through the cache's test hook, not timed. The
// ThreadSanitizer configuration runs these tests too.
#include "common/gate.hpp"

#include <core/DeviceCache.hpp>
#include <core/err_common.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>

#include <ql/device.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace opencl;
using qltest::eventually;
using qltest::Gate;

const char *kFill =
    "__kernel void fill(__global T *out, KParam oInfo, T value) {\n"
    "    out[oInfo.offset + get_global_id(0)] = value;\n"
    "}\n";
const kernel::ProgramSource kFillSrc{kFill, std::strlen(kFill)};
const char *kBroken = "__kernel void broken(__global int *out) { out[0] = undefined_name; }\n";
const kernel::ProgramSource kBrokenSrc{kBroken, std::strlen(kBroken)};

// Options no other program of this process was built with.
std::string freshOptions() {
    static std::atomic<int> next{0};
    return kernel::BuildOptions().type<int>().define("CASE", std::to_string(next++)).str();
}

struct ProgramEvents {
    std::atomic<int> builds{0}, waits{0};
    Gate holding, release;
    std::atomic<bool> releasedInTime{false};
};
ProgramEvents *events = nullptr;
thread_local bool holdBuild = false;

void onCacheEvent(const char *cache, common::CacheEvent event) {
    if (std::strcmp(cache, "programs") != 0 || !events) return;
    if (event == common::CacheEvent::wait) {
        events->waits++;
        return;
    }
    events->builds++;
    if (!holdBuild) return;
    events->holding.open();
    events->releasedInTime = events->release.pass();
}

class ProgramCacheThreads : public ::testing::Test {
  protected:
    ProgramEvents seen;
    void SetUp() override {
        ASSERT_EQ(ql_init(), QL_SUCCESS);
        events = &seen;
        common::setCacheHook(onCacheEvent);
    }
    void TearDown() override {
        common::setCacheHook(nullptr);
        events = nullptr;
    }
};

TEST_F(ProgramCacheThreads, AProgramBuildsWhileAnotherBuildIsHeld) {
    const std::string slowOptions = freshOptions(), fastOptions = freshOptions();
    cl::Program slowProgram;
    std::thread slow([&] {
        holdBuild = true;
        slowProgram = kernel::getProgram("test_fill", {kFillSrc}, slowOptions);
    });
    ASSERT_TRUE(seen.holding.pass()) << "the held build never started";
    const cl::Program fast = kernel::getProgram("test_fill", {kFillSrc}, fastOptions);
    EXPECT_EQ(fast(), kernel::getProgram("test_fill", {kFillSrc}, fastOptions)());
    EXPECT_EQ(seen.builds.load(), 2);
    seen.release.open();
    slow.join();
    EXPECT_TRUE(seen.releasedInTime.load()) << "the held build ran out of time";
    EXPECT_NE(slowProgram(), nullptr);
    EXPECT_NE(slowProgram(), fast());
}

TEST_F(ProgramCacheThreads, AFailedBuildReachesEveryWaiterAndIsBuiltAgainLater) {
    constexpr int kThreads = 4;
    const std::string options = freshOptions();
    std::vector<std::string> messages(kThreads);
    std::thread watcher([&] {
        if (seen.holding.pass() && eventually([&] { return seen.waits.load() == kThreads - 1; }))
            seen.release.open();
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            holdBuild = true;
            try {
                kernel::getProgram("test_broken", {kBrokenSrc}, options);
                messages[t] = "built";
            } catch (const common::QlError &err) {
                messages[t] = err.what();
            }
        });
    for (std::thread &t : threads) t.join();
    watcher.join();
    EXPECT_TRUE(seen.releasedInTime.load()) << "the other threads did not all wait";
    EXPECT_EQ(seen.builds.load(), 1);
    for (const std::string &message : messages)
        EXPECT_EQ(message, "OpenCL Error (-11): Build Program Failure when calling clBuildProgram");

    // Nothing was cached: the next call builds again, and fails again.
    EXPECT_THROW(kernel::getProgram("test_broken", {kBrokenSrc}, options), common::QlError);
    EXPECT_EQ(seen.builds.load(), 2);
}

}  // namespace
