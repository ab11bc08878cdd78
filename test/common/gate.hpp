// A gate for tests of threads: one thread waits at it until another opens
// it. The waits end after a minute whatever happens, so that a fault that
// would keep a gate shut fails its test instead of hanging the run; no
// test depends on how long anything takes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qltest {

constexpr std::chrono::seconds kGateLimit{60};

class Gate {
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;

  public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // True once the gate is open; false if it stayed shut past the limit.
    bool pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kGateLimit, [&] { return open_; });
    }
    bool isOpen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
};

// Waits until done() holds; false if it still does not past the limit.
inline bool eventually(const std::function<bool()> &done) {
    const auto limit = std::chrono::steady_clock::now() + kGateLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace qltest
