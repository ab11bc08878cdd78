// The one cache of built device resources that every family shares: fused
// JIT kernels, OpenCL programs, transform plans, library handles. Each
// device has its own table of entries, and a family picks the policy that
// bounds it.
//
// - Keys are compared in full: the hash of a key only finds its bucket, so
//   two keys that hash alike never share an entry.
// - A build runs outside the cache's lock, once per device and key. Callers
//   of a key that is being built wait for that build alone; every other
//   caller, including the builds of other keys, goes on.
// - A build that throws is cached as nothing: its caller and every caller
//   that waited for it get the failure, and the next call of the key builds
//   again. Each of them gets a copy of its own (see FailureCopy), so no two
//   threads ever handle one exception object.
// - An entry is handed out as a shared pointer. An entry that leaves the
//   table (evicted by the bound, or its device forgotten) is released when
//   the last caller that holds it lets go, never under the lock.
//
// A family keeps its cache for the life of the process (one `new`, never
// deleted, so nothing is released while a platform runtime shuts down) and
// calls get() with the active device and the full key:
//
//   static auto *plans = new DeviceCache<int, Plan>("plans", CachePolicy::firstInFirstOut(5));
//   std::shared_ptr<Plan> plan = plans->get(activeDeviceIndex(), key, [&] { return Plan(...); });
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace common {

// How many built entries a device keeps.
struct CachePolicy {
    // 0: every entry stays until its device is forgotten.
    size_t slots = 0;

    static CachePolicy unbounded() { return CachePolicy{}; }
    // At most `slots` built entries per device. A miss that would hold more
    // (counting the builds in flight) first evicts the entry built longest
    // ago; a hit does not move an entry in that order. A failed build takes
    // no place, so the next miss fills the place it would have had.
    static CachePolicy firstInFirstOut(size_t slots) { return CachePolicy{slots}; }
};

// The figures of one device's table since it was made (or last forgotten).
struct CacheStats {
    size_t entries = 0;    // built entries held now
    size_t hits = 0;       // calls answered by a built entry
    size_t waits = 0;      // calls that waited for another caller's build of their key
    size_t builds = 0;     // builds that succeeded
    size_t failures = 0;   // builds that threw
    size_t evictions = 0;  // entries dropped to keep the bound
};

// A test seam: the hook is called by every cache on the calling thread,
// outside the lock, right before a build starts and right before a caller
// starts waiting for another caller's build, with the cache's name. It lets
// a test hold a build back while other callers run. Null (the default)
// calls nothing.
enum class CacheEvent { build, wait };
using CacheHook = void (*)(const char *cacheName, CacheEvent event);
void setCacheHook(CacheHook hook);
void cacheEvent(const char *cacheName, CacheEvent event);

// Throws a copy of failure that shares nothing with it (message included),
// for the calling thread alone. The default copies QlError and
// std::bad_alloc; a failure of another type is thrown as it is. A family
// whose builds throw another type of their platform passes a copy of its
// own that handles it and hands the rest to rethrowCopy.
using FailureCopy = void (*)(const std::exception_ptr &failure);
[[noreturn]] void rethrowCopy(const std::exception_ptr &failure);

template <typename Device, typename Value, typename Key = std::string,
          typename Hash = std::hash<Key>>
class DeviceCache {
  public:
    using Entry = std::shared_ptr<Value>;

    explicit DeviceCache(const char *name, CachePolicy policy = CachePolicy::unbounded(),
                         FailureCopy copyFailure = rethrowCopy)
        : name_(name), policy_(policy), copyFailure_(copyFailure) {}
    DeviceCache(const DeviceCache &) = delete;
    DeviceCache &operator=(const DeviceCache &) = delete;

    // The entry of key on device. On a miss build() makes its Value, outside
    // the lock; callers of the same key meanwhile wait for that build. A
    // build's exception leaves to its caller and to every waiter, and
    // nothing is cached. A build must not ask this cache for its own key,
    // nor for one whose build could ask for it.
    template <typename Build>
    Entry get(const Device &device, const Key &key, Build &&build) {
        std::promise<Entry> done;
        std::uint64_t id = 0;
        std::vector<Entry> evicted;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            Table &table = tables_[device];
            auto found = table.slots.find(key);
            if (found != table.slots.end()) {
                Slot &slot = found->second;
                if (slot.built) {
                    table.stats.hits++;
                    return slot.built;
                }
                if (slot.builder == std::this_thread::get_id())
                    throw std::logic_error("a cache build asked for its own key");
                table.stats.waits++;
                std::shared_future<Entry> pending = slot.pending;
                lock.unlock();
                cacheEvent(name_, CacheEvent::wait);
                try {
                    return pending.get();
                } catch (...) {
                    fail(std::current_exception());
                }
            }
            id = ++lastBuild_;
            Slot &slot = table.slots[key];
            slot.pending = done.get_future().share();
            slot.build = id;
            slot.builder = std::this_thread::get_id();
            table.building++;
            makeRoom(table, evicted);
        }
        evicted.clear();  // released before the build, unless a caller still holds one
        Entry made;
        try {
            cacheEvent(name_, CacheEvent::build);
            made = std::make_shared<Value>(build());
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            dropBuild(device, key, id);
            done.set_exception(failure);
            fail(failure);
        }
        publish(device, key, id, made, evicted);
        evicted.clear();
        done.set_value(made);
        return made;
    }

    // The built entry of key on device, or null; never builds or waits.
    Entry find(const Device &device, const Key &key) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Slot *slot = slotOf(device, key);
        return slot ? slot->built : nullptr;
    }

    // Adds a value built elsewhere (several entries made by one build)
    // unless key is cached or being built already, which keeps its entry.
    void insert(const Device &device, const Key &key, Value value) {
        Entry made = std::make_shared<Value>(std::move(value));
        std::vector<Entry> evicted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Table &table = tables_[device];
            if (!table.slots.emplace(key, Slot{made, {}, 0, {}}).second) return;
            table.built++;
            if (policy_.slots) table.order.push_back(key);
            makeRoom(table, evicted);
        }
    }

    // Number of built entries of device.
    size_t size(const Device &device) { return stats(device).entries; }

    CacheStats stats(const Device &device) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto table = tables_.find(device);
        if (table == tables_.end()) return CacheStats{};
        CacheStats figures = table->second.stats;
        figures.entries = table->second.built;
        return figures;
    }

    // Drops the tables of every device for which forget(device) is true.
    // Their builds in flight still hand their result to their callers, but
    // cache nothing.
    template <typename Predicate>
    void forgetDevices(Predicate forget) {
        std::vector<Table> dropped;  // released after the lock
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = tables_.begin(); it != tables_.end();) {
            if (!forget(it->first)) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(it->second));
            it = tables_.erase(it);
        }
    }

  private:
    [[noreturn]] void fail(const std::exception_ptr &failure) {
        copyFailure_(failure);
        std::rethrow_exception(failure);  // a copy that did not throw
    }

    struct Slot {
        Entry built;                        // set once the build succeeded
        std::shared_future<Entry> pending;  // while it runs
        std::uint64_t build = 0;            // which build runs
        std::thread::id builder;
    };
    struct Table {
        std::unordered_map<Key, Slot, Hash> slots;
        std::deque<Key> order;  // bounded policy: the built keys, oldest first
        size_t built = 0;
        size_t building = 0;
        CacheStats stats;
    };

    const Slot *slotOf(const Device &device, const Key &key) const {
        auto table = tables_.find(device);
        if (table == tables_.end()) return nullptr;
        auto slot = table->second.slots.find(key);
        return slot == table->second.slots.end() ? nullptr : &slot->second;
    }

    // Evicts the oldest built entries while the table holds more than the
    // bound, builds in flight included, and has a built entry left to evict.
    void makeRoom(Table &table, std::vector<Entry> &evicted) {
        if (!policy_.slots) return;
        while (table.built > 0 && table.built + table.building > policy_.slots) {
            auto oldest = table.slots.find(table.order.front());
            table.order.pop_front();
            evicted.push_back(std::move(oldest->second.built));
            table.slots.erase(oldest);
            table.built--;
            table.stats.evictions++;
        }
    }

    // The slot of build id, if its table still has it.
    Slot *ownSlot(const Device &device, const Key &key, std::uint64_t id, Table *&owner) {
        auto table = tables_.find(device);
        if (table == tables_.end()) return nullptr;
        auto slot = table->second.slots.find(key);
        if (slot == table->second.slots.end() || slot->second.build != id) return nullptr;
        owner = &table->second;
        return &slot->second;
    }

    void publish(const Device &device, const Key &key, std::uint64_t id, const Entry &made,
                 std::vector<Entry> &evicted) {
        std::lock_guard<std::mutex> lock(mutex_);
        Table *table = nullptr;
        Slot *slot = ownSlot(device, key, id, table);
        if (!slot) return;  // the device was forgotten meanwhile
        *slot = Slot{made, {}, 0, {}};
        table->building--;
        table->built++;
        table->stats.builds++;
        if (policy_.slots) table->order.push_back(key);
        makeRoom(*table, evicted);
    }

    void dropBuild(const Device &device, const Key &key, std::uint64_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        Table *table = nullptr;
        if (!ownSlot(device, key, id, table)) return;
        table->slots.erase(key);
        table->building--;
        table->stats.failures++;
    }

    const char *name_;
    const CachePolicy policy_;
    const FailureCopy copyFailure_;
    std::mutex mutex_;
    std::map<Device, Table> tables_;
    std::uint64_t lastBuild_ = 0;
};

}  // namespace common
