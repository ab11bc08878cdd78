// The per-device cache of built resources: one build per key however many
// threads ask, builds of other keys running meanwhile, failures handed to
// every waiter and never cached, full-key comparison, the first-in-first-out
// bound and the release of evicted entries only once nobody holds them.
#include <core/DeviceCache.hpp>
#include <core/err_common.hpp>

#include "common/gate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using common::CachePolicy;
using common::DeviceCache;
using qltest::eventually;
using qltest::Gate;

// A resource that records its release.
struct Resource {
    std::string key;
    std::vector<std::string> *released = nullptr;
    Resource(std::string k, std::vector<std::string> *log) : key(std::move(k)), released(log) {}
    Resource(Resource &&other) noexcept : key(std::move(other.key)), released(other.released) {
        other.released = nullptr;
    }
    ~Resource() {
        if (released) released->push_back(key);
    }
};

using Cache = DeviceCache<int, Resource>;

Resource make(const std::string &key, std::vector<std::string> *log = nullptr) {
    return Resource(key, log);
}

TEST(DeviceCache, OneKeyIsBuiltOnceHoweverManyThreadsAsk) {
    constexpr int kThreads = 8;
    Cache cache("test");
    std::atomic<int> builds{0};
    std::vector<std::shared_ptr<Resource>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            got[t] = cache.get(0, "k", [&] {
                builds++;
                // Held back until every other thread waits for this build.
                eventually([&] { return cache.stats(0).waits == kThreads - 1; });
                return make("k");
            });
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(builds.load(), 1);
    const common::CacheStats figures = cache.stats(0);
    EXPECT_EQ(figures.builds, 1u);
    EXPECT_EQ(figures.waits, size_t(kThreads - 1));
    EXPECT_EQ(figures.entries, 1u);
    for (const auto &entry : got) EXPECT_EQ(entry, got[0]);
    EXPECT_EQ(cache.get(0, "k", [] { return make("again"); }), got[0]);
    EXPECT_EQ(cache.stats(0).hits, 1u);
}

TEST(DeviceCache, OtherKeysProceedWhileOneBuildIsHeld) {
    Cache cache("test");
    Gate otherBuilt, slowStarted;
    bool sawOther = false;
    std::thread slow([&] {
        cache.get(0, "slow", [&] {
            slowStarted.open();
            sawOther = otherBuilt.pass();  // stays here until the other key is built
            return make("slow");
        });
    });
    ASSERT_TRUE(slowStarted.pass());
    // Another key builds and is found while the slow build runs, on this
    // device and on another.
    for (int device : {0, 1}) {
        auto fast = cache.get(device, "fast", [] { return make("fast"); });
        EXPECT_EQ(fast->key, "fast");
        EXPECT_EQ(cache.find(device, "fast"), fast);
    }
    EXPECT_EQ(cache.find(0, "slow"), nullptr) << "still being built";
    otherBuilt.open();
    slow.join();
    EXPECT_TRUE(sawOther);
    EXPECT_EQ(cache.size(0), 2u);
    EXPECT_EQ(cache.size(1), 1u);
}

TEST(DeviceCache, AFailedBuildReachesEveryWaiterAndIsRetriedLater) {
    constexpr int kWaiters = 3;
    Cache cache("test");
    Gate building;
    std::vector<std::string> messages(kWaiters + 1);
    auto ask = [&](int t) {
        try {
            cache.get(0, "k", [&]() -> Resource {
                building.open();
                eventually([&] { return cache.stats(0).waits == kWaiters; });
                QL_ERROR("no device memory", QL_ERR_OUT_OF_MEMORY);
            });
        } catch (const common::QlError &e) {
            messages[t] = std::string(e.what()) + " " + std::to_string(e.errorCode()) +
                          (e.line() > 0 ? " with its line" : "");
        }
    };
    std::thread builder(ask, 0);
    ASSERT_TRUE(building.pass());
    std::vector<std::thread> waiters;
    for (int t = 1; t <= kWaiters; t++) waiters.emplace_back(ask, t);
    builder.join();
    for (std::thread &t : waiters) t.join();
    for (const std::string &message : messages)
        EXPECT_EQ(message, "no device memory 101 with its line");
    common::CacheStats figures = cache.stats(0);
    EXPECT_EQ(figures.failures, 1u);
    EXPECT_EQ(figures.entries, 0u);
    EXPECT_EQ(figures.builds, 0u);

    // Nothing of it was kept: the next call builds again.
    auto entry = cache.get(0, "k", [] { return make("k"); });
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, "k");
    EXPECT_EQ(cache.stats(0).builds, 1u);
}

// Every key in one bucket: the full key still tells the entries apart.
struct OneBucket {
    size_t operator()(const std::string &) const { return 7; }
};

TEST(DeviceCache, KeysThatHashAlikeKeepTheirOwnEntries) {
    DeviceCache<int, Resource, std::string, OneBucket> cache("test");
    auto a = cache.get(0, "L_f_a", [] { return make("a"); });
    auto b = cache.get(0, "L_f_b", [] { return make("b"); });
    EXPECT_EQ(a->key, "a");
    EXPECT_EQ(b->key, "b");
    EXPECT_EQ(cache.get(0, "L_f_a", [] { return make("x"); }), a);
    EXPECT_EQ(cache.size(0), 2u);
}

TEST(DeviceCache, FirstInFirstOutEvictsTheOldestBuiltEntry) {
    std::vector<std::string> released;
    Cache cache("test", CachePolicy::firstInFirstOut(5));
    auto ask = [&](const std::string &key) {
        return cache.get(0, key, [&] { return make(key, &released); });
    };
    // Each step: the key asked for, then the keys released by it.
    struct Step {
        const char *key;
        std::vector<std::string> releases;
    } steps[] = {
        // clang-format off
        {"a", {}}, {"b", {}}, {"c", {}}, {"d", {}}, {"e", {}},
        {"a", {}},     // a hit does not move "a" in the order
        {"f", {"a"}},  // the sixth key evicts the first built
        {"a", {"b"}},  // "a" is built again in the next place, though used after "e"
        {"a", {}},
        {"g", {"c"}}, {"h", {"d"}}, {"i", {"e"}}, {"j", {"f"}},
        {"k", {"a"}},  // the rebuilt "a" is the oldest now
        // clang-format on
    };
    for (const Step &step : steps) {
        released.clear();
        ask(step.key);
        EXPECT_EQ(released, step.releases) << "asking for " << step.key;
        EXPECT_LE(cache.size(0), 5u);
    }
    const common::CacheStats figures = cache.stats(0);
    EXPECT_EQ(figures.evictions, 7u);
    EXPECT_EQ(figures.builds, 12u);
    EXPECT_EQ(figures.hits, 2u);

    // The bound is per device: another device keeps its own five.
    released.clear();
    for (const char *key : {"a", "b", "c", "d", "e"})
        cache.get(1, key, [&] { return make(key, &released); });
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(cache.size(0), 5u);
    EXPECT_EQ(cache.size(1), 5u);
}

TEST(DeviceCache, AFailedBuildTakesNoPlaceInTheBound) {
    std::vector<std::string> released;
    Cache cache("test", CachePolicy::firstInFirstOut(2));
    auto ask = [&](const std::string &key) {
        return cache.get(0, key, [&] { return make(key, &released); });
    };
    ask("a");
    ask("b");
    // A miss evicts the oldest before its build runs, and fails.
    EXPECT_THROW(cache.get(0, "c", []() -> Resource { throw std::runtime_error("bad plan"); }),
                 std::runtime_error);
    EXPECT_EQ(released, std::vector<std::string>{"a"});
    EXPECT_EQ(cache.size(0), 1u);
    // The next miss fills that place without evicting anything.
    released.clear();
    ask("c");
    EXPECT_TRUE(released.empty());
    ask("d");
    EXPECT_EQ(released, std::vector<std::string>{"b"});
}

TEST(DeviceCache, AnEvictedEntryIsReleasedOnlyWhenNobodyHoldsIt) {
    std::vector<std::string> released;
    Cache cache("test", CachePolicy::firstInFirstOut(1));
    std::shared_ptr<Resource> held = cache.get(0, "a", [&] { return make("a", &released); });
    cache.get(0, "b", [&] { return make("b", &released); });
    EXPECT_EQ(cache.find(0, "a"), nullptr) << "evicted";
    EXPECT_TRUE(released.empty()) << "still held by a caller";
    EXPECT_EQ(held->key, "a");
    held.reset();
    EXPECT_EQ(released, std::vector<std::string>{"a"});
}

TEST(DeviceCache, ForgettingADeviceDuringABuildCachesNothingOfIt) {
    Cache cache("test");
    cache.get(1, "kept", [] { return make("kept"); });
    Gate building, forgotten;
    std::shared_ptr<Resource> got;
    std::thread builder([&] {
        got = cache.get(0, "k", [&] {
            building.open();
            forgotten.pass();
            return make("k");
        });
    });
    ASSERT_TRUE(building.pass());
    cache.forgetDevices([](int device) { return device == 0; });
    forgotten.open();
    builder.join();
    ASSERT_NE(got, nullptr) << "the caller still gets what was built";
    EXPECT_EQ(cache.size(0), 0u);
    EXPECT_EQ(cache.size(1), 1u);
}

TEST(DeviceCache, InsertKeepsAnEntryAlreadyCached) {
    Cache cache("test");
    auto first = cache.get(0, "k", [] { return make("built"); });
    cache.insert(0, "k", make("inserted"));
    cache.insert(0, "other", make("inserted"));
    EXPECT_EQ(cache.find(0, "k"), first);
    EXPECT_EQ(cache.find(0, "other")->key, "inserted");
    EXPECT_EQ(cache.stats(0).builds, 1u) << "an inserted entry is not a build";
    EXPECT_EQ(cache.size(0), 2u);
}

TEST(DeviceCache, TheHookSeesEachBuildAndEachWait) {
    static std::mutex eventsLock;
    static std::vector<std::string> events;
    events.clear();
    common::setCacheHook([](const char *name, common::CacheEvent event) {
        std::lock_guard<std::mutex> lock(eventsLock);
        events.push_back(std::string(name) +
                         (event == common::CacheEvent::build ? " build" : " wait"));
    });
    Cache cache("hooked");
    Gate building;
    std::thread builder([&] {
        cache.get(0, "k", [&] {
            building.open();
            eventually([&] { return cache.stats(0).waits == 1; });
            return make("k");
        });
    });
    ASSERT_TRUE(building.pass());
    cache.get(0, "k", [] { return make("never"); });
    builder.join();
    cache.get(0, "k", [] { return make("never"); });  // a hit: no event
    common::setCacheHook(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"hooked build", "hooked wait"}));
}

}  // namespace
