// The fused-kernel cache under host threads of the user's: a thread whose
// kernel compiles slowly holds up no other thread's compile, and a kernel
// that many threads need at once is compiled once. The compiles are held
// back through the cache's test hook, not timed. The ThreadSanitizer
// configuration runs these tests too.
#include "api_test_util.hpp"

#include "common/gate.hpp"

#include <core/DeviceCache.hpp>

#include <ql/arith.h>
#include <ql/data.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using apitest::Handle;
using qltest::eventually;
using qltest::Gate;
using qltest::lastError;

// A chain of ten additions and doublings whose pattern is new to this
// process on every call, so its kernel is compiled on its first evaluation.
unsigned freshPattern() {
    static std::atomic<unsigned> next{0x2a5};
    return next++ & 0x3ff;
}

// Evaluates the chain of pattern over a ramp of n elements and reads it
// back; empty when every value is right.
std::string evaluateChain(unsigned pattern, dim_t n) {
    std::vector<float> ramp(static_cast<size_t>(n)), twos(ramp.size(), 2.0f);
    std::vector<float> expected(ramp.size());
    for (size_t i = 0; i < ramp.size(); i++) ramp[i] = static_cast<float>(i % 100);
    Handle x, two;
    std::vector<Handle> chain(11);  // each step's node, the last one evaluated
    if (ql_create_array(x.out(), ramp.data(), 1, &n, f32) != QL_SUCCESS ||
        ql_create_array(two.out(), twos.data(), 1, &n, f32) != QL_SUCCESS ||
        ql_add(chain[0].out(), x, two, false) != QL_SUCCESS)
        return "create: " + lastError();
    for (size_t i = 0; i < ramp.size(); i++) expected[i] = ramp[i] + 2.0f;
    for (int step = 0; step < 10; step++) {
        const bool doubles = (pattern >> step) & 1;
        const ql_array last = chain[step].get();
        const ql_err status = doubles ? ql_mul(chain[step + 1].out(), last, two, false)
                                      : ql_add(chain[step + 1].out(), last, x, false);
        if (status != QL_SUCCESS) return "step: " + lastError();
        for (size_t i = 0; i < ramp.size(); i++)
            expected[i] = doubles ? expected[i] * 2.0f : expected[i] + ramp[i];
    }
    const ql_array value = chain.back().get();
    if (ql_eval(value) != QL_SUCCESS) return "ql_eval: " + lastError();
    std::vector<float> got(ramp.size());
    if (ql_get_data_ptr(got.data(), value) != QL_SUCCESS) return "read back: " + lastError();
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != expected[i])
            return "element " + std::to_string(i) + " is " + std::to_string(got[i]);
    return {};
}

// What the hook sees of the fused-kernel cache, and how it holds a build.
struct JitEvents {
    std::atomic<int> builds{0}, waits{0};
    // A build on a thread that set holdBuild waits at release, after
    // opening holding.
    Gate holding, release;
    std::atomic<bool> releasedInTime{false};
};
JitEvents *events = nullptr;
thread_local bool holdBuild = false;

void onCacheEvent(const char *cache, common::CacheEvent event) {
    if (std::strcmp(cache, "jit") != 0 || !events) return;
    if (event == common::CacheEvent::wait) {
        events->waits++;
        return;
    }
    events->builds++;
    if (!holdBuild) return;
    events->holding.open();
    events->releasedInTime = events->release.pass();
}

class JitCacheThreads : public ::testing::Test {
  protected:
    JitEvents seen;
    void SetUp() override {
        // Whatever a first evaluation of the process builds besides its own
        // kernel is built before the hook counts.
        ASSERT_EQ(evaluateChain(freshPattern(), 16), "");
        events = &seen;
        common::setCacheHook(onCacheEvent);
    }
    void TearDown() override {
        common::setCacheHook(nullptr);
        events = nullptr;
    }
};

TEST_F(JitCacheThreads, AThreadCompilesWhileAnotherThreadsCompileIsHeld) {
    const unsigned slowPattern = freshPattern(), fastPattern = freshPattern();
    std::string slowProblem;
    std::thread slow([&] {
        holdBuild = true;
        slowProblem = evaluateChain(slowPattern, 300);
    });
    ASSERT_TRUE(seen.holding.pass()) << "the held compile never started";
    // The slow thread is inside its compile: this one compiles and runs
    // its own kernel meanwhile.
    EXPECT_EQ(evaluateChain(fastPattern, 500), "");
    EXPECT_EQ(seen.builds.load(), 2);
    seen.release.open();
    slow.join();
    EXPECT_TRUE(seen.releasedInTime.load()) << "the held compile ran out of time";
    EXPECT_EQ(slowProblem, "");
}

TEST_F(JitCacheThreads, ManyThreadsNeedingOneKernelCompileItOnce) {
    constexpr int kThreads = 8;
    const unsigned pattern = freshPattern();
    std::vector<std::string> problems(kThreads);
    std::vector<std::thread> threads;
    // The first thread to compile holds its compile until every other
    // thread waits for it.
    std::thread watcher([&] {
        if (seen.holding.pass() && eventually([&] { return seen.waits.load() == kThreads - 1; }))
            seen.release.open();
    });
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            holdBuild = true;
            problems[t] = evaluateChain(pattern, 256);
        });
    for (std::thread &t : threads) t.join();
    watcher.join();
    EXPECT_TRUE(seen.releasedInTime.load()) << "the other threads did not all wait";
    EXPECT_EQ(seen.builds.load(), 1);
    EXPECT_EQ(seen.waits.load(), kThreads - 1);
    for (int t = 0; t < kThreads; t++) EXPECT_EQ(problems[t], "") << "thread " << t;
}

}  // namespace
