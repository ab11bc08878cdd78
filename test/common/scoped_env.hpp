// An environment variable set (or unset) for a scope of a test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace qltest {

// Sets name to value (unsets it for a null value or nullopt) for the lifetime
// of the object and restores the previous state afterwards.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const char *value) : name_(std::move(name)) {
        if (const char *old = std::getenv(name_.c_str())) old_ = std::string(old);
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(std::string name, const std::optional<std::string> &value)
        : ScopedEnv(std::move(name), value ? value->c_str() : nullptr) {}
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace qltest
