// The per-device cache of built JIT kernels that both backends share. It is
// keyed by the full name text of a tree (everything that shapes the kernel's
// text), not by the short kernel name derived from it, so two trees whose
// hashed names collide never share a kernel. One lock guards it: host
// threads may evaluate at once. Entries live until the process ends.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace common {
namespace jit {

template <typename DeviceKey, typename Entry>
class KernelCache {
    std::mutex mutex_;
    std::map<DeviceKey, std::map<std::string, Entry>> tables_;

  public:
    // The entry of key on device; on a miss build() makes it, and a build
    // that throws leaves nothing cached. The reference stays valid.
    template <typename Build>
    Entry &findOrBuild(const DeviceKey &device, const std::string &key, Build &&build) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::map<std::string, Entry> &table = tables_[device];
        auto found = table.find(key);
        if (found != table.end()) return found->second;
        return table.emplace(key, build()).first->second;
    }

    // The entry of key on device, or null.
    Entry *find(const DeviceKey &device, const std::string &key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto table = tables_.find(device);
        if (table == tables_.end()) return nullptr;
        auto found = table->second.find(key);
        return found == table->second.end() ? nullptr : &found->second;
    }

    // Adds an entry unless key is cached already; returns the cached one.
    Entry &insert(const DeviceKey &device, const std::string &key, Entry entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        return tables_[device].emplace(key, std::move(entry)).first->second;
    }

    size_t size(const DeviceKey &device) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto table = tables_.find(device);
        return table == tables_.end() ? 0 : table->second.size();
    }
};

}  // namespace jit
}  // namespace common
