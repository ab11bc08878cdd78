// The guarded mode of the memory manager (QL_MEM_GUARD), over the host heap:
// buffers of exactly the bytes asked for, framed by guards that their free
// checks, and a write outside the bytes that ends the process there.
#include <core/MemoryManager.hpp>
#include <core/memory_guards.hpp>
#include "core_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The managers read their settings when built: each test builds its own in
// the guarded mode, with the other settings unset.
class MemoryGuardTest : public ::testing::Test {
  protected:
    ScopedEnv guard_{"QL_MEM_GUARD", "1"};
    ScopedEnv debug_{"QL_MEM_DEBUG", std::nullopt};
    ScopedEnv maxBuffers_{"QL_MAX_BUFFERS", std::nullopt};
};

TEST(MemoryGuard, ModeFromEnvironment) {
    const struct {
        std::optional<std::string> guard, debug;
        bool guarded, isDebug;
    } cases[] = {
        {std::string("1"), std::nullopt, true, true},
        {std::string("yes"), std::string("0"), true, true},
        {std::string("0"), std::nullopt, false, false},
        {std::string("0"), std::string("1"), false, true},
        {std::string(""), std::nullopt, false, false},
        {std::nullopt, std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("QL_MEM_GUARD " + envLabel(c.guard) + ", QL_MEM_DEBUG " + envLabel(c.debug));
        ScopedEnv guard("QL_MEM_GUARD", c.guard);
        ScopedEnv debug("QL_MEM_DEBUG", c.debug);
        common::MemoryManager mm(1, 1000, false);
        EXPECT_EQ(c.guarded, mm.isGuarded());
        EXPECT_EQ(c.isDebug, mm.isDebug());
    }
}

TEST_F(MemoryGuardTest, BuffersHoldExactlyTheirBytesAndAreNeverReused) {
    common::MemoryManager mm(1, 1000, false);
    auto *a = static_cast<unsigned char *>(mm.acquire(1000, false));
    ASSERT_NE(nullptr, a);
    size_t totalBytes = 0, totalBuffers = 0;
    mm.usageInfo(&totalBytes, &totalBuffers, nullptr, nullptr);
    EXPECT_EQ(1000u, totalBytes);
    EXPECT_EQ(1u, totalBuffers);
    // Every byte of the buffer may be written; its free finds the guards whole.
    std::memset(a, 0, 1000);
    mm.release(a, false);
    mm.usageInfo(&totalBytes, &totalBuffers, nullptr, nullptr);
    EXPECT_EQ(0u, totalBytes);
    EXPECT_EQ(0u, totalBuffers);
}

TEST_F(MemoryGuardTest, AWriteOutsideTheBytesEndsTheProcessAtTheFree) {
    const struct {
        size_t bytes;
        long offset;  // from the buffer's first byte
        size_t length;
        bool userLock;  // the buffer is let go by its user rather than the library
        const char *report;
    } cases[] = {
        {100, 100, 1, false,
         "1 of the 1024 guard bytes after its end changed, at offsets 100 to 100"},
        {100, 100, 8, true,
         "8 of the 1024 guard bytes after its end changed, at offsets 100 to 107"},
        {100, 1123, 1, false,
         "1 of the 1024 guard bytes after its end changed, at offsets 1123 to 1123"},
        {7, -1, 1, false, "1 of the 256 guard bytes before its start changed, at offsets -1 to -1"},
        {7, -256, 264, true,
         "256 of the 256 guard bytes before its start changed, at offsets -256 to -1; 1 of the "
         "1024 guard bytes after its end changed, at offsets 7 to 7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes written at offset " +
                     std::to_string(c.offset) + " of a buffer of " + std::to_string(c.bytes));
        const std::string report = "Quelor memory guard: the buffer of " + std::to_string(c.bytes) +
                                   " bytes at .* was written outside " + "its bytes 0 to " +
                                   std::to_string(c.bytes - 1) + ", as its free found: " + c.report;
        EXPECT_DEATH(
            {
                common::MemoryManager mm(1, 1000, false);
                auto *p = static_cast<unsigned char *>(mm.acquire(c.bytes, c.userLock));
                std::memset(p + c.offset, 0, c.length);
                mm.release(p, false);
                if (c.userLock) mm.unlockByUser(p);
            },
            report);
    }
}

// A manager over the host heap whose copies, while `wouldWaitForever` is set,
// would wait for ever (as a plugin's static objects behind a kernel's code
// still loading, in the OpenCL library), and which counts its guard reads.
class HeldCopiesManager : public common::MemoryManager {
  public:
    HeldCopiesManager() : common::MemoryManager(1, 1000, false) {}
    bool wouldWaitForever = false;
    int reads = 0;
    int readsWhileWaitingForever = 0;

  protected:
    bool copyWouldWaitForever() override { return wouldWaitForever; }
    void nativeRead(int device, void *base, size_t offset, void *dst, size_t size) override {
        ++reads;
        if (wouldWaitForever) ++readsWhileWaitingForever;
        common::MemoryManager::nativeRead(device, base, offset, dst, size);
    }
};

// A free that comes while a copy would wait for ever reads no guard and
// keeps its buffer whole; its guards are read at the next allocation or
// free that may wait, or at exit, and damage done meanwhile (a store of the
// work still queued) is reported then.
TEST_F(MemoryGuardTest, AFreeWhileCopiesWouldWaitForEverIsCheckedOnceTheyCanWait) {
    const struct {
        const char *then;  // what checks the held free
        bool damaged;
    } cases[] = {
        {"acquire", false}, {"release", false}, {"exit", false},
        {"acquire", true},  {"release", true},  {"exit", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.then) + (c.damaged ? ", damaged" : ", whole"));
        const auto heldAndChecked = [&c] {
            HeldCopiesManager mm;
            auto *held = static_cast<unsigned char *>(mm.acquire(100, false));
            void *other = mm.acquire(50, false);
            mm.wouldWaitForever = true;
            mm.release(held, false);
            void *meanwhile = mm.acquire(60, false);  // neither checks nor waits
            mm.release(meanwhile, false);
            if (mm.reads != 0) std::abort();
            // The held buffer is still the manager's: a late store lands in
            // its guard, not in memory handed out again.
            if (c.damaged) held[100] = 0;
            mm.wouldWaitForever = false;
            if (std::strcmp(c.then, "acquire") == 0) mm.release(mm.acquire(70, false), false);
            if (std::strcmp(c.then, "release") == 0) mm.release(other, false);
            if (std::strcmp(c.then, "exit") == 0) mm.checkHeldFreesAtExit();
            if (mm.readsWhileWaitingForever != 0 || mm.reads < 1) std::abort();
            std::exit(0);
        };
        if (c.damaged) {
            EXPECT_DEATH(heldAndChecked(),
                         "Quelor memory guard: the buffer of 100 bytes at .* was written outside "
                         "its bytes 0 to 99, as its free found: 1 of the 1024 guard bytes after "
                         "its end changed, at offsets 100 to 100");
        } else {
            EXPECT_EXIT(heldAndChecked(), ::testing::ExitedWithCode(0), "");
        }
    }
}

TEST(MemoryGuard, DamageNamesTheChangedBytes) {
    const std::vector<unsigned char> front = common::guardPattern(4),
                                     back = common::guardPattern(8);
    EXPECT_EQ("", common::guardDamage(front, back, 10));
    std::vector<unsigned char> changedFront = front, changedBack = back;
    changedFront[1] = 0;
    changedBack[2] = changedBack[5] = 0;
    EXPECT_EQ("1 of the 4 guard bytes before its start changed, at offsets -3 to -3",
              common::guardDamage(changedFront, back, 10));
    EXPECT_EQ("2 of the 8 guard bytes after its end changed, at offsets 12 to 15",
              common::guardDamage(front, changedBack, 10));
    // Neither zeros nor a neighbour's value pass for a guard byte.
    for (size_t i = 0; i + 1 < back.size(); ++i) {
        EXPECT_NE(0, back[i]);
        EXPECT_NE(back[i], back[i + 1]);
    }
}

}  // namespace
