// A bounded record of device addresses that were freed for good, so that a
// second free of one (a double free, which the native layer would answer
// with a crash or an unrelated status) can be refused with a clear error.
// It holds the last kRetiredAddresses addresses; an address is forgotten
// when the native layer hands it out again.
#pragma once

#include "err_common.hpp"

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace common {

constexpr size_t kRetiredAddresses = 4096;

class RetiredAddresses {
    std::mutex mutex_;
    std::vector<const void *> ring_ = std::vector<const void *>(kRetiredAddresses, nullptr);
    size_t next_ = 0;
    // Each address held, with the ring slot that notes it.
    std::unordered_map<const void *, size_t> members_;

  public:
    // Notes address as freed; the oldest noted address is forgotten once
    // kRetiredAddresses are held.
    void add(const void *address) {
        if (address == nullptr) return;
        const std::lock_guard<std::mutex> guard(mutex_);
        if (members_.count(address)) return;
        const void *oldest = ring_[next_];
        const auto found = members_.find(oldest);
        if (found != members_.end() && found->second == next_) members_.erase(found);
        ring_[next_] = address;
        members_[address] = next_;
        next_ = (next_ + 1) % ring_.size();
    }

    // Forgets address: it was handed out again. Its ring slot stays until it
    // is reused; a slot that no longer notes its address forgets nothing.
    void erase(const void *address) {
        const std::lock_guard<std::mutex> guard(mutex_);
        members_.erase(address);
    }

    bool contains(const void *address) {
        const std::lock_guard<std::mutex> guard(mutex_);
        return members_.count(address) != 0;
    }
};

// The refusal of a second free of device memory.
[[noreturn]] inline void refuseFreedDeviceMemory() {
    QL_ERROR(
        "The pointer is device memory that was freed already: the memory manager gave it "
        "back to the device (after ql_free_device and the release of the arrays that used "
        "it, at a garbage collection or at once in the memory-debug mode), so it may not be "
        "freed again",
        QL_ERR_INVALID_ARGUMENT);
}

}  // namespace common
