// The caching memory manager, run over the host heap with several modelled
// device slots and injectable native failures.
#include <core/MemoryManager.hpp>
#include <core/cache_bound.hpp>
#include "core_test_util.hpp"
#include <core/err_common.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t KiB = 1024;
constexpr size_t MiB = 1024 * KiB;
constexpr size_t GiB = 1024 * MiB;

// A manager over malloc/free with `slots` device slots whose memory sizes are
// given, the active slot chosen by the test, and the next native allocations
// made to fail with a chosen code.
class HeapManager : public common::MemoryManager {
  public:
    explicit HeapManager(int slots = 2, std::vector<size_t> sizes = {}, bool debug = false,
                         bool hostMemory = true, size_t mappedBytes = SIZE_MAX)
        : MemoryManager(slots, 1000, debug),
          sizes_(std::move(sizes)),
          hostMemory_(hostMemory),
          mappedBytes_(mappedBytes) {
        initByteLimits();
    }
    ~HeapManager() override {
        collectAllDevices();
        // Buffers still in use are the test's leftovers; the base frees none.
        for (void *ptr : live) std::free(ptr);
    }

    int activeDevice() override { return active; }
    size_t memorySize(int device) override {
        return static_cast<size_t>(device) < sizes_.size() ? sizes_[device] : 0;
    }
    bool sharesHostMemory(int) override { return hostMemory_; }
    size_t mappedBufferBytes(int) override { return mappedBytes_; }
    void *nativeAlloc(const size_t bytes) override {
        if (failures > 0) {
            failures--;
            QL_ERROR("injected failure", failCode);
        }
        allocCalls++;
        void *ptr = MemoryManager::nativeAlloc(bytes);
        live.insert(ptr);
        return ptr;
    }
    void nativeFree(void *ptr) override {
        freed.push_back(ptr);
        live.erase(ptr);
        MemoryManager::nativeFree(ptr);
    }
    void trimHostHeap() override { trims++; }

    struct Usage {
        size_t totalBytes, totalBuffers, lockBytes, lockBuffers;
        bool operator==(const Usage &o) const {
            return totalBytes == o.totalBytes && totalBuffers == o.totalBuffers &&
                   lockBytes == o.lockBytes && lockBuffers == o.lockBuffers;
        }
    };
    Usage usage() {
        Usage u{};
        usageInfo(&u.totalBytes, &u.totalBuffers, &u.lockBytes, &u.lockBuffers);
        return u;
    }
    Usage usageOn(int slot) {
        const int previous = active;
        active = slot;
        const Usage u = usage();
        active = previous;
        return u;
    }

    int active = 0;
    int failures = 0;
    ql_err failCode = QL_ERR_OUT_OF_MEMORY;
    int allocCalls = 0;
    int trims = 0;
    std::set<void *> live;
    std::vector<void *> freed;

  private:
    std::vector<size_t> sizes_;
    bool hostMemory_;
    size_t mappedBytes_;
};

std::ostream &operator<<(std::ostream &os, const HeapManager::Usage &u) {
    return os << "{total " << u.totalBytes << " B / " << u.totalBuffers << ", locked "
              << u.lockBytes << " B / " << u.lockBuffers << "}";
}

bool wasFreed(const HeapManager &mm, void *ptr) {
    for (void *p : mm.freed)
        if (p == ptr) return true;
    return false;
}

// The managers read QL_MEM_DEBUG, QL_MEM_GUARD and QL_MAX_BUFFERS when
// built: keep them unset unless a test sets them.
class MemoryManagerTest : public ::testing::Test {
  protected:
    ScopedEnv debug_{"QL_MEM_DEBUG", std::nullopt};
    ScopedEnv guard_{"QL_MEM_GUARD", std::nullopt};
    ScopedEnv maxBuffers_{"QL_MAX_BUFFERS", std::nullopt};
    ScopedEnv maxCached_{"QL_MAX_CACHED_MB", std::nullopt};
};

TEST_F(MemoryManagerTest, ZeroBytesAndNull) {
    HeapManager mm;
    EXPECT_EQ(nullptr, mm.acquire(0, false));
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usage());
    mm.release(nullptr, false);
    mm.release(nullptr, true);
    EXPECT_EQ(0, mm.allocCalls);
    EXPECT_TRUE(mm.freed.empty());
}

TEST_F(MemoryManagerTest, Rounding) {
    const struct {
        size_t step, request, taken;
    } cases[] = {
        {1024, 1, 1024},    {1024, 1000, 1024}, {1024, 1024, 1024}, {1024, 1025, 2048},
        {1024, 5000, 5120}, {256, 300, 512},    {1, 1000, 1000},    {0, 1000, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " request " + std::to_string(c.request));
        HeapManager mm;
        EXPECT_EQ(1024u, mm.stepSize());
        mm.setStepSize(c.step);
        EXPECT_EQ(c.step, mm.stepSize());
        void *ptr = mm.acquire(c.request, false);
        ASSERT_NE(nullptr, ptr);
        EXPECT_EQ((HeapManager::Usage{c.taken, 1, c.taken, 1}), mm.usage());
        mm.release(ptr, false);
    }
}

TEST_F(MemoryManagerTest, RequestTooLargeToRound) {
    HeapManager mm;
    try {
        mm.acquire(SIZE_MAX - 10, false);
        FAIL() << "no throw";
    } catch (const common::QlError &err) {
        EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, err.errorCode());
    }
    EXPECT_EQ(0, mm.allocCalls);
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usage());
}

TEST_F(MemoryManagerTest, ReuseIsExactSizeLastInFirstOutAndPerDevice) {
    HeapManager mm;
    void *a = mm.acquire(1024, false);
    void *b = mm.acquire(1000, false);
    mm.release(a, false);
    mm.release(b, false);
    EXPECT_EQ((HeapManager::Usage{2048, 2, 0, 0}), mm.usage());

    // Another size and another device do not take the cached buffers.
    void *big = mm.acquire(2048, false);
    EXPECT_NE(a, big);
    EXPECT_NE(b, big);
    mm.active = 1;
    void *other = mm.acquire(1000, false);
    EXPECT_NE(a, other);
    EXPECT_NE(b, other);
    mm.active = 0;

    // Back in the order a, b: handed out again as b, a.
    EXPECT_EQ(b, mm.acquire(1, false));
    EXPECT_EQ(a, mm.acquire(1024, false));
    EXPECT_EQ(4, mm.allocCalls);
    EXPECT_EQ((HeapManager::Usage{4096, 3, 4096, 3}), mm.usage());
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usageOn(1));
}

TEST_F(MemoryManagerTest, ReleaseOnAnotherDeviceReturnsToTheOwnerSlot) {
    HeapManager mm;
    void *a = mm.acquire(1024, false);
    mm.active = 1;
    mm.release(a, false);
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usageOn(1));
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usageOn(0));
    EXPECT_NE(a, mm.acquire(1024, false));  // not in slot 1's cache
    mm.active = 0;
    EXPECT_EQ(a, mm.acquire(1024, false));
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usageOn(0));

    // The user lock of a buffer is found from any slot as well.
    mm.active = 1;
    mm.lockByUser(a);
    mm.release(a, false);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usageOn(0));
    mm.unlockByUser(a);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usageOn(0));
}

TEST_F(MemoryManagerTest, OwnerAndUserLocks) {
    HeapManager mm;
    // Taken with the user lock: the owner's release alone keeps it in use.
    void *a = mm.acquire(1024, true);
    mm.release(a, false);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usage());
    mm.unlockByUser(a);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usage());

    // Taken without it: one owner release caches it.
    void *b = mm.acquire(1024, false);
    EXPECT_EQ(a, b);
    mm.release(b, false);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usage());

    // The user lock is a flag, not a count; either order of release works.
    void *c = mm.acquire(1024, false);
    mm.lockByUser(c);
    mm.lockByUser(c);
    mm.unlockByUser(c);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usage());
    mm.release(c, false);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usage());

    void *d = mm.acquire(1024, false);
    mm.lockByUser(d);
    mm.unlockByUser(d);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usage());
    mm.release(d, false);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usage());
    EXPECT_TRUE(mm.freed.empty());
}

TEST_F(MemoryManagerTest, PointersTheManagerDidNotHandOut) {
    HeapManager mm;
    void *held = mm.acquire(2048, false);
    const HeapManager::Usage before = mm.usage();
    // All alive at once, so that no two share an address.
    void *adopted = std::malloc(64);
    void *callers = std::malloc(64);
    void *locked = std::malloc(64);

    // An owner release of unknown memory frees it natively at once.
    mm.release(adopted, false);
    EXPECT_TRUE(wasFreed(mm, adopted));
    EXPECT_EQ(before, mm.usage());

    // An unlock of unknown memory never frees it.
    mm.unlockByUser(callers);
    EXPECT_FALSE(wasFreed(mm, callers));

    // Locked and unlocked: no counter moves, nothing is cached or freed.
    mm.lockByUser(callers);
    EXPECT_EQ(before, mm.usage());
    mm.unlockByUser(callers);
    EXPECT_EQ(before, mm.usage());
    EXPECT_FALSE(wasFreed(mm, callers));
    mm.unlockByUser(callers);  // the manager has lost interest: still nothing
    EXPECT_FALSE(wasFreed(mm, callers));

    // The interior of a view: same, and the buffer around it is unaffected.
    void *interior = static_cast<char *>(held) + 256;
    mm.lockByUser(interior);
    mm.unlockByUser(interior);
    EXPECT_EQ(before, mm.usage());
    EXPECT_FALSE(wasFreed(mm, interior));
    mm.release(held, false);
    EXPECT_EQ((HeapManager::Usage{2048, 1, 0, 0}), mm.usage());
    EXPECT_EQ(held, mm.acquire(2048, false));

    // Adopted memory whose owner lets go while it is user-locked lives until
    // the unlock, then is freed natively, on whichever slot is active.
    mm.lockByUser(locked);
    mm.lockByUser(locked);
    mm.active = 1;
    mm.release(locked, false);
    EXPECT_FALSE(wasFreed(mm, locked));
    mm.unlockByUser(locked);
    EXPECT_TRUE(wasFreed(mm, locked));
    EXPECT_FALSE(wasFreed(mm, callers));
    std::free(callers);
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usageOn(1));
    EXPECT_EQ((HeapManager::Usage{2048, 1, 2048, 1}), mm.usageOn(0));

    // None of them shows up in the buffer table, not even while locked.
    mm.active = 0;
    mm.lockByUser(interior);
    testing::internal::CaptureStdout();
    mm.printBuffers("slot 0", 0);
    const std::string table = testing::internal::GetCapturedStdout();
    mm.unlockByUser(interior);
    // Message, separator, header, separator, the one buffer, separator.
    EXPECT_EQ(6, std::count(table.begin(), table.end(), '\n')) << table;
}

TEST_F(MemoryManagerTest, CollectGarbageFreesOnlyTheActiveCache) {
    HeapManager mm;
    void *inUse = mm.acquire(1024, false);
    void *cached0 = mm.acquire(3000, false);
    mm.release(cached0, false);
    mm.active = 1;
    void *cached1 = mm.acquire(1024, false);
    mm.release(cached1, false);
    mm.active = 0;

    mm.collectGarbage();
    EXPECT_EQ(std::vector<void *>{cached0}, mm.freed);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usage());
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usageOn(1));
    mm.collectGarbage();  // nothing cached: nothing to do
    EXPECT_EQ(1u, mm.freed.size());
    mm.release(inUse, false);
}

TEST_F(MemoryManagerTest, BufferLimitFromEnvironment) {
    const struct {
        std::optional<std::string> value;
        unsigned limit;
    } cases[] = {
        {std::nullopt, 1000},    {std::string(""), 1000}, {std::string("0"), 1},
        {std::string("-5"), 1},  {std::string("1"), 1},   {std::string("12abc"), 12},
        {std::string(" +7"), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("QL_MAX_BUFFERS " + envLabel(c.value));
        ScopedEnv env("QL_MAX_BUFFERS", c.value);
        HeapManager mm;
        EXPECT_EQ(c.limit, mm.maxBufferCount());
    }
    // Code 999, with a text that names the variable and its value.
    const struct {
        const char *value, *why;
    } refused[] = {{"abc", "not an integer"}, {"99999999999", "out of the range of int"}};
    for (const auto &c : refused) {
        ScopedEnv env("QL_MAX_BUFFERS", std::string(c.value));
        try {
            HeapManager mm;
            ADD_FAILURE() << c.value << ": no throw";
        } catch (const common::QlError &err) {
            EXPECT_EQ(QL_ERR_UNKNOWN, err.errorCode()) << c.value;
            EXPECT_EQ(std::string("The environment variable QL_MAX_BUFFERS is \"") + c.value +
                          "\", which is " + c.why,
                      err.what());
        }
    }
}

TEST_F(MemoryManagerTest, BufferLimitCollectsTheCacheFirst) {
    ScopedEnv env("QL_MAX_BUFFERS", std::string("3"));
    HeapManager mm;
    void *a = mm.acquire(1024, false);
    void *b = mm.acquire(1024, false);
    void *c = mm.acquire(1024, false);
    mm.release(b, false);
    // Three buffers held: the next request empties the cache before it looks,
    // so even a request of the cached size allocates anew.
    void *d = mm.acquire(1024, false);
    EXPECT_EQ(std::vector<void *>{b}, mm.freed);
    EXPECT_EQ((HeapManager::Usage{3072, 3, 3072, 3}), mm.usage());
    // With every buffer in use, requests still succeed from the native heap.
    void *e = mm.acquire(1024, false);
    EXPECT_EQ(1u, mm.freed.size());
    EXPECT_EQ(5, mm.allocCalls);
    for (void *p : {a, c, d, e}) mm.release(p, false);
}

TEST_F(MemoryManagerTest, CacheBoundFromEnvironmentAndTheDevicesMemory) {
    const size_t host = common::defaultCacheBound();
    const struct {
        std::optional<std::string> value;
        bool hostMemory;
        size_t bound;
    } cases[] = {
        {std::nullopt, true, host},           {std::nullopt, false, SIZE_MAX},
        {std::string(""), true, host},        {std::string("16"), true, 16 * MiB},
        {std::string("16"), false, 16 * MiB}, {std::string("0"), true, 0},
        {std::string("-3"), false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("QL_MAX_CACHED_MB " + envLabel(c.value) + (c.hostMemory ? ", host" : ""));
        ScopedEnv env("QL_MAX_CACHED_MB", c.value);
        HeapManager mm(2, {}, false, c.hostMemory);
        for (int slot : {0, 1}) {
            mm.active = slot;
            EXPECT_EQ(c.bound, mm.maxCachedByteCount()) << "slot " << slot;
        }
    }
    ScopedEnv env("QL_MAX_CACHED_MB", std::string("lots"));
    EXPECT_THROW(HeapManager mm, common::QlError);
}

// Past the bound a release frees cached buffers of its slot, those released
// longest ago first whatever their size, the one just released last; a
// buffer larger than the bound is not kept.
TEST_F(MemoryManagerTest, ReleasesPastTheCacheBoundFreeTheOldestFirst) {
    ScopedEnv env("QL_MAX_CACHED_MB", std::string("1"));
    HeapManager mm;
    void *small = mm.acquire(300 * KiB, false);
    void *middle = mm.acquire(400 * KiB, false);
    void *newest = mm.acquire(500 * KiB, false);
    void *last = mm.acquire(200 * KiB, false);
    mm.active = 1;
    void *elsewhere = mm.acquire(400 * KiB, false);
    mm.active = 0;
    mm.release(small, false);
    mm.release(middle, false);
    EXPECT_TRUE(mm.freed.empty());
    mm.release(newest, false);  // 1200 KiB cached: the 300 KiB released first go
    EXPECT_EQ(std::vector<void *>{small}, mm.freed);
    EXPECT_EQ((HeapManager::Usage{1100 * KiB, 3, 200 * KiB, 1}), mm.usage());
    mm.release(elsewhere, false);  // the other slot's cache holds 400 KiB
    mm.release(last, false);       // 1100 KiB cached: the 400 KiB go
    EXPECT_EQ((std::vector<void *>{small, middle}), mm.freed);
    void *large = mm.acquire(2 * MiB, false);
    mm.release(large, false);
    EXPECT_EQ((std::vector<void *>{small, middle, newest, last, large}), mm.freed);
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usage());
    EXPECT_EQ((HeapManager::Usage{400 * KiB, 1, 0, 0}), mm.usageOn(1));
}

// A loop whose buffers are larger than those cached before it keeps its own
// buffers past the bound: each pass takes them from the cache, and the
// earlier buffers make room.
TEST_F(MemoryManagerTest, ALoopKeepsItsBuffersPastTheCacheBound) {
    ScopedEnv env("QL_MAX_CACHED_MB", std::string("1"));
    HeapManager mm;
    std::vector<void *> earlier;
    for (int i = 0; i < 4; i++) earlier.push_back(mm.acquire(200 * KiB, false));
    for (void *p : earlier) mm.release(p, false);
    std::vector<void *> first;
    for (int pass = 0; pass < 4; pass++) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        void *a = mm.acquire(300 * KiB, false);
        void *b = mm.acquire(300 * KiB, false);
        if (pass == 0) first = {a, b};
        EXPECT_EQ(first, (std::vector<void *>{a, b}));
        mm.release(b, false);
        mm.release(a, false);
        EXPECT_EQ(6, mm.allocCalls);
        EXPECT_EQ((HeapManager::Usage{1000 * KiB, 4, 0, 0}), mm.usage());
    }
    EXPECT_EQ((std::vector<void *>{earlier[0], earlier[1]}), mm.freed);
}

// What a release frees from the cache of a host-memory slot goes back to the
// system once kTrimAfterBytes of it were freed; a slot whose memory is not
// the host's never trims the host heap, and buffers whose pages the native
// layer maps apart from the heap (from mappedBufferBytes on) do not count.
TEST_F(MemoryManagerTest, FreedCacheMemoryTrimsTheHostHeapInBatches) {
    static_assert(common::MemoryManager::kTrimAfterBytes == 16 * MiB, "the cases count on it");
    ScopedEnv env("QL_MAX_CACHED_MB", std::string("0"));
    const struct {
        bool hostMemory;
        size_t mappedBytes, bytes;
        int releases, trims;
    } cases[] = {
        {true, SIZE_MAX, 4 * MiB, 3, 0},    {true, SIZE_MAX, 4 * MiB, 4, 1},
        {true, SIZE_MAX, 4 * MiB, 9, 2},    {true, SIZE_MAX, 20 * MiB, 2, 2},
        {true, SIZE_MAX, 1 * KiB, 100, 0},  {false, SIZE_MAX, 20 * MiB, 2, 0},
        {true, 4 * MiB, 4 * MiB, 9, 0},     {true, 4 * MiB, 20 * MiB, 2, 0},
        {true, 4 * MiB + 1, 4 * MiB, 9, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.releases) + " releases of " + std::to_string(c.bytes) +
                     (c.hostMemory ? " bytes, host memory" : " bytes") + ", mapped from " +
                     std::to_string(c.mappedBytes));
        HeapManager mm(1, {}, false, c.hostMemory, c.mappedBytes);
        for (int i = 0; i < c.releases; i++) mm.release(mm.acquire(c.bytes, false), false);
        EXPECT_EQ(size_t(c.releases), mm.freed.size());
        EXPECT_EQ(c.trims, mm.trims);
    }
}

TEST_F(MemoryManagerTest, ACacheBoundOfZeroKeepsNothing) {
    ScopedEnv env("QL_MAX_CACHED_MB", std::string("0"));
    HeapManager mm;
    void *a = mm.acquire(1024, false);
    mm.release(a, false);
    EXPECT_EQ(std::vector<void *>{a}, mm.freed);
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usage());
}

TEST_F(MemoryManagerTest, ByteLimitsFromMemorySize) {
    const std::vector<size_t> sizes = {0, 8 * GiB, 16 * GiB, 4 * GiB, 2 * GiB, 512 * MiB, 1 * GiB};
    const std::vector<size_t> limits = {GiB,        7516192768, 15 * GiB, 3 * GiB,
                                        1610612736, 402653184,  805306368};
    HeapManager mm(static_cast<int>(sizes.size()), sizes);
    for (size_t i = 0; i < sizes.size(); i++) {
        mm.active = static_cast<int>(i);
        EXPECT_EQ(limits[i], mm.maxByteCount()) << "memory " << sizes[i];
    }
    HeapManager plain(1);
    EXPECT_EQ(GiB, plain.maxByteCount());
}

TEST_F(MemoryManagerTest, ByteLimitCollectsTheCacheFirst) {
    HeapManager mm(1, {8 * KiB});  // limit 6 KiB
    ASSERT_EQ(6 * KiB, mm.maxByteCount());
    void *big = mm.acquire(6 * KiB, false);
    void *cached = mm.acquire(1024, false);
    mm.release(cached, false);
    void *next = mm.acquire(1024, false);
    EXPECT_EQ(std::vector<void *>{cached}, mm.freed);
    EXPECT_EQ((HeapManager::Usage{7 * KiB, 2, 7 * KiB, 2}), mm.usage());
    mm.release(big, false);
    mm.release(next, false);
}

TEST_F(MemoryManagerTest, OutOfMemoryRetriesAfterCollection) {
    {
        HeapManager mm;
        void *cached = mm.acquire(4096, false);
        mm.release(cached, false);
        mm.failures = 1;
        void *ptr = mm.acquire(1024, false);
        ASSERT_NE(nullptr, ptr);
        EXPECT_EQ(std::vector<void *>{cached}, mm.freed);
        EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usage());
        mm.release(ptr, false);
    }
    {
        // A second failure propagates; the collection stays done, nothing is recorded.
        HeapManager mm;
        void *cached = mm.acquire(4096, false);
        mm.release(cached, false);
        mm.failures = 2;
        try {
            mm.acquire(1024, false);
            FAIL() << "no throw";
        } catch (const common::QlError &err) {
            EXPECT_EQ(QL_ERR_OUT_OF_MEMORY, err.errorCode());
        }
        EXPECT_EQ(std::vector<void *>{cached}, mm.freed);
        EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usage());
    }
    {
        // Any other failure propagates at once, without a collection.
        HeapManager mm;
        void *cached = mm.acquire(4096, false);
        mm.release(cached, false);
        mm.failures = 1;
        mm.failCode = QL_ERR_INTERNAL;
        EXPECT_THROW(mm.acquire(1024, false), common::QlError);
        EXPECT_TRUE(mm.freed.empty());
        EXPECT_EQ(0, mm.failures);
        EXPECT_EQ((HeapManager::Usage{4096, 1, 0, 0}), mm.usage());
    }
}

TEST_F(MemoryManagerTest, DebugModeFromEnvironment) {
    const struct {
        std::optional<std::string> value;
        bool argument;
        bool debug;
    } cases[] = {
        {std::string("1"), false, true},   {std::string("false"), false, true},
        {std::string("yes"), false, true}, {std::string("0"), true, false},
        {std::string("00"), true, false},  {std::string("0x"), true, false},
        {std::string(""), false, false},   {std::string(""), true, true},
        {std::nullopt, false, false},      {std::nullopt, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("QL_MEM_DEBUG " + envLabel(c.value) + (c.argument ? ", built for debug" : ""));
        ScopedEnv env("QL_MEM_DEBUG", c.value);
        HeapManager mm(1, {}, c.argument);
        EXPECT_EQ(c.debug, mm.isDebug());
        EXPECT_EQ(c.debug ? 1u : 1024u, mm.stepSize());
    }
}

TEST_F(MemoryManagerTest, DebugModeCachesNothing) {
    ScopedEnv env("QL_MEM_DEBUG", std::string("1"));
    HeapManager mm;
    void *a = mm.acquire(1000, false);
    void *b = mm.acquire(1000, true);
    EXPECT_EQ((HeapManager::Usage{2000, 2, 2000, 2}), mm.usage());
    mm.release(a, false);
    EXPECT_TRUE(wasFreed(mm, a));
    mm.release(b, false);
    EXPECT_FALSE(wasFreed(mm, b));
    mm.collectGarbage();  // does nothing in debug mode
    EXPECT_EQ((HeapManager::Usage{1000, 1, 1000, 1}), mm.usage());
    mm.unlockByUser(b);
    EXPECT_TRUE(wasFreed(mm, b));
    EXPECT_EQ((HeapManager::Usage{0, 0, 0, 0}), mm.usage());
}

// One table row, written independently of the manager's own formatting.
// size is the number and its unit, such as "2 KB".
std::string row(const void *ptr, const std::string &size, const char *lock, const char *user) {
    char address[17];
    std::snprintf(address, sizeof(address), "%016" PRIXPTR, reinterpret_cast<uintptr_t>(ptr));
    const size_t blank = size.find(' ');
    char line[128];
    std::snprintf(line, sizeof(line), "|  %s  | %7s %s | %9s | %9s |\n", address,
                  size.substr(0, blank).c_str(), size.substr(blank + 1).c_str(), lock, user);
    return line;
}

const char *kSeparator = "---------------------------------------------------------\n";
const char *kHeader = "|     POINTER      |    SIZE    |  QL LOCK  | USER LOCK |\n";

std::string printed(HeapManager &mm, const char *msg, int slot) {
    testing::internal::CaptureStdout();
    mm.printBuffers(msg, slot);
    return testing::internal::GetCapturedStdout();
}

TEST_F(MemoryManagerTest, PrintBuffersTable) {
    HeapManager mm;
    void *locked = mm.acquire(2048, true);
    void *first = mm.acquire(1024, false);
    void *second = mm.acquire(1024, false);
    mm.release(first, false);
    mm.release(second, false);

    const std::string expected = std::string("Buffers of slot 0\n") + kSeparator + kHeader +
                                 kSeparator + row(locked, "2 KB", "Yes", "Yes") +
                                 row(first, "1 KB", "No", "No") + row(second, "1 KB", "No", "No") +
                                 kSeparator;
    const std::string text = printed(mm, "Buffers of slot 0", 0);
    EXPECT_EQ(expected, text);
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    for (int i = 0; std::getline(lines, line); i++) {
        const bool isRow = i >= 3 && i < 6;
        EXPECT_EQ(isRow ? 59u : 57u, line.size()) << line;
    }
    mm.release(locked, false);
}

TEST_F(MemoryManagerTest, PrintBuffersSizesAndOrder) {
    HeapManager mm;
    mm.setStepSize(1);
    const struct {
        size_t bytes;
        const char *size;
    } cases[] = {
        {3 * MiB, "3 MB"},      {1023 * KiB, "1023 KB"}, {1536, "1.5 KB"},
        {12345678, "11.77 MB"}, {100, "0.09766 KB"},
    };
    std::map<void *, std::string> rows;  // locked rows come in address order
    for (const auto &c : cases) rows[mm.acquire(c.bytes, false)] = c.size;
    std::string expected = std::string("\n") + kSeparator + kHeader + kSeparator;
    for (const auto &r : rows) expected += row(r.first, r.second, "Yes", "No");
    expected += kSeparator;
    EXPECT_EQ(expected, printed(mm, "", 0));
    for (const auto &r : rows) mm.release(r.first, false);

    // The other slot's table is empty.
    mm.active = 1;
    EXPECT_EQ(std::string("x\n") + kSeparator + kHeader + kSeparator + kSeparator,
              printed(mm, "x", 1));
}

}  // namespace

TEST_F(MemoryManagerTest, FreeByUserFreesOnlyWhatTheManagerDoesNotKnow) {
    HeapManager mm;
    // A buffer handed out with both locks: the user's free clears one of them.
    void *both = mm.acquire(1024, true);
    mm.freeByUser(both);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 1024, 1}), mm.usage());
    mm.release(both, false);
    EXPECT_EQ((HeapManager::Usage{1024, 1, 0, 0}), mm.usage());

    // Freed again while cached: it stays cached and is handed out again.
    mm.freeByUser(both);
    EXPECT_FALSE(wasFreed(mm, both));
    EXPECT_EQ(both, mm.acquire(1024, false));

    // Memory the manager never saw is freed natively at once; an unlock of
    // the same kind of memory never is.
    void *callers = std::malloc(64);
    void *unlocked = std::malloc(64);
    mm.freeByUser(callers);
    EXPECT_TRUE(wasFreed(mm, callers));
    mm.unlockByUser(unlocked);
    EXPECT_FALSE(wasFreed(mm, unlocked));

    // Caller memory that the user locked while an owner held it: the free
    // only drops the lock; the owner's release frees it afterwards.
    mm.lockByUser(unlocked);
    mm.freeByUser(unlocked);
    EXPECT_FALSE(wasFreed(mm, unlocked));
    mm.release(unlocked, false);
    EXPECT_TRUE(wasFreed(mm, unlocked));
    mm.freeByUser(nullptr);
    EXPECT_EQ(2u, mm.freed.size());
}
